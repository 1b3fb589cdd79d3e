#!/usr/bin/env python3
"""Starts the built program in a temporary working folder under Xvfb and drives it with xdotool
key events only: START, two entries typed and appended, browsing, an update, a confirmed
deletion, QUIT. Then checks the data file byte for byte against slots built here from the
format: 24 flag bytes, then address, name and comment of 120 bytes each, space-filled."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
WAIT = 15.0  # seconds for any one step; the whole run takes a few seconds


def slot(flags, address, name=b"", comment=b""):
    def field(text, width):
        return text[:width].ljust(width, b" ")
    return field(flags, 24) + field(address, 120) + field(name, 120) + field(comment, 120)


def live(*boxes):
    flags = bytearray(b"." * 24)
    for k in boxes:
        flags[k - 1] = ord("@")
    return bytes(flags)


DELETED = b"?" * 24


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def xdo(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.strip()


def key(*keys):
    xdo("key", "--delay", "40", *keys)


def type_text(text):
    xdo("type", "--delay", "20", text)


def wait_for(what, test):
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        if test():
            return
        time.sleep(0.05)
    fail("timed out waiting for " + what)


def window(title):
    """Waits for a visible window whose caption is exactly `title`; returns its id."""
    found = []

    def look():
        ids = xdo("search", "--onlyvisible", "--name", "^" + title + "$").split()
        found[:] = ids
        return bool(ids)

    wait_for("window " + repr(title), look)
    return found[0]


def give_focus(title):
    """Xvfb runs no window manager, so nothing gives a newly shown window the keyboard as a
    desktop does; this does that, once per window. Input itself is key events only."""
    xdo("windowfocus", "--sync", window(title))


def caption(rec, dsp):
    return "FELDO ZORVAL    Ver1.22       REC:%d   DSP:%d" % (rec, dsp)


def main_caption(rec, dsp):
    window(caption(rec, dsp))


def darkest_in(win, left, top, width, height):
    """The darkest grey level (0 black, 1 white) of a part of the window's client area, given in
    pixels below its menu bar (the client area is 3510 twips, 234 pixels, high, with the status
    line's 300 twips, 20 pixels, below it)."""
    shell = xdo("getwindowgeometry", "--shell", win)
    size = dict(line.split("=", 1) for line in shell.splitlines() if "=" in line)
    menu_bar = int(size["HEIGHT"]) - 234 - 20
    level = subprocess.run(
        ["import", "-window", win, "-crop", "%dx%d+%d+%d" % (width, height, left, top + menu_bar),
         "+repage", "-colorspace", "Gray", "-format", "%[fx:minima]", "info:"],
        capture_output=True, text=True).stdout.strip()
    return float(level)


def address_shown(win):
    """Text1 is at 1200, 0 twips, 4575 x 270: 80, 0 and 305 x 18 pixels. Its text begins just
    inside the frame; the part after the first characters, clear of the cursor at either end,
    must hold ink."""
    return darkest_in(win, 90, 4, 180, 10) < 0.5


def data_file_is(path, expected, what):
    def same():
        try:
            with open(path, "rb") as f:
                return f.read() == expected
        except OSError:
            return False
    wait_for(what, same)


def drive(program):
    work = tempfile.mkdtemp(prefix="zorval-e2e-")
    try:
        env_lines = ["Current Environment Data File = 1"]
        env_lines += ["env%03d.zvl" % k for k in range(1, 9)]
        env_lines += ["sites.dat"] + [""] * 7
        with open(os.path.join(work, "env.dat"), "wb") as f:
            f.write(b"".join(line.encode("ascii") + b"\r\n" for line in env_lines))
        items = ["My Sites"] + ["cat%d" % k for k in range(1, 25)]
        with open(os.path.join(work, "env001.zvl"), "wb") as f:
            f.write(b"".join(line.encode("ascii") + b"\r\n" for line in items))
        data = os.path.join(work, "sites.dat")

        env = dict(os.environ, QT_QPA_PLATFORM="xcb", HOME=work)
        proc = subprocess.Popen([program], cwd=work, env=env)
        try:
            run_session(proc, data)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run_session(proc, data):
    give_focus("Feldo Zorval    Ver1.21")
    key("space")  # START has the focus
    give_focus(caption(0, 0))
    if os.path.getsize(data) != 0:
        fail("the data file was not created empty")

    # First entry; Text1 has the focus and holds "http://".
    key("End")
    type_text("example.org/")
    key("Tab")
    type_text("Example")
    key("Tab")
    type_text("first site")
    key("Tab", "space", "Tab", "Tab", "space")  # Check1 and Check3
    key("ctrl+a")
    first = slot(live(1, 3), b"http://example.org/", b"Example", b"first site")
    main_caption(1, 0)
    data_file_is(data, first, "the first append")

    # Second entry: from Check3 back to Text1, whose text Shift+Tab selects.
    key("shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "End")
    type_text("second.example/")
    key("Tab")
    type_text("Second")
    key("Tab", "Tab", "Tab", "space")  # Check2
    key("ctrl+a")
    second = slot(live(2), b"http://second.example/", b"Second")
    main_caption(2, 0)
    data_file_is(data, first + second, "the second append")

    key("ctrl+n")
    main_caption(2, 1)
    # What the user sees: the address box shows "http://example.org/" from its start.
    wait_for("the address shown in Text1", lambda: address_shown(window(caption(2, 1))))
    key("ctrl+n")
    main_caption(2, 2)
    key("ctrl+b")
    main_caption(2, 1)

    # Update slot 1's name; from Check2 back to Text2.
    key("shift+Tab", "shift+Tab", "shift+Tab")
    type_text("Example Updated")
    key("ctrl+u")
    first = slot(live(1, 3), b"http://example.org/", b"Example Updated", b"first site")
    data_file_is(data, first + second, "the update of slot 1")

    # Update moved on to slot 2; delete it, confirming with the focused OK.
    key("ctrl+d")
    window("DELETE")
    key("space")
    data_file_is(data, first + slot(DELETED, b"http://second.example/", b"Second"),
                 "the deletion of slot 2")
    # Neither update nor the deletion rebuilds the caption; the hidden dialog's focus goes back
    # to main, as a window manager would hand it.
    give_focus(caption(2, 1))

    key("ctrl+q")
    deadline = time.monotonic() + WAIT
    while proc.poll() is None and time.monotonic() < deadline:
        time.sleep(0.05)
    if proc.poll() is None:
        fail("QUIT did not end the program")
    if proc.returncode != 0:
        fail("the program ended with code %d" % proc.returncode)
    with open(data, "rb") as f:
        stored = f.read()
    expected = first + slot(DELETED, b"http://second.example/", b"Second")
    if stored != expected:
        fail("data file differs:\n%r\nexpected:\n%r" % (stored, expected))
    print("PASS: data file holds the two expected slots", flush=True)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--inside":
        drive(sys.argv[2])
        return 0
    for tool in ("Xvfb", "xdotool", "import"):
        if shutil.which(tool) is None:
            print("SKIP: %s is not installed" % tool, flush=True)
            return SKIP
    program = os.path.abspath(sys.argv[1])
    # The server reports the display it took (-displayfd): no race with other X servers.
    with_xvfb = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "with_xvfb.sh")
    return subprocess.run(["sh", with_xvfb, "-s", "-screen 0 1280x1024x24", sys.executable,
                           os.path.abspath(__file__), "--inside", program]).returncode


if __name__ == "__main__":
    sys.exit(main())
