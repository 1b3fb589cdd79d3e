#!/usr/bin/env python3
"""CHECK LINKS end to end: the built program under Xvfb, a dozen entries pointing at an HTTP
server this script runs on 127.0.0.1, driven by xdotool key events. Nothing may reach the server
before the question is answered; afterwards the results file beside the data file must hold each
entry's expected result, and the data file must be exactly as it was."""

import http.server
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
WAIT = 20.0


def slot(flags, address, name=b"", comment=b""):
    def field(text, width):
        return text[:width].ljust(width, b" ")
    return field(flags, 24) + field(address, 120) + field(name, 120) + field(comment, 120)


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def xdo(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.strip()


def key(*keys):
    xdo("key", "--delay", "40", *keys)


def wait_for(what, test):
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        if test():
            return
        time.sleep(0.05)
    fail("timed out waiting for " + what)


def window(title):
    found = []

    def look():
        found[:] = xdo("search", "--onlyvisible", "--name", "^" + title + "$").split()
        return bool(found)

    wait_for("window " + repr(title), look)
    return found[0]


def give_focus(title):
    """Xvfb runs no window manager; this hands a newly shown window the keyboard, as a desktop
    does. Input itself is key events only."""
    xdo("windowfocus", "--sync", window(title))


# path -> (status to GET, status to HEAD or None for the same, Location)
ROUTES = {
    "/ok": (200, None, None),
    "/moved": (301, None, "/ok"),
    "/found": (302, None, "/ok"),
    "/missing": (404, None, None),
    "/removed": (410, None, None),
    "/broken": (500, None, None),
    "/nohead": (200, 405, None),
}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    seen = []

    def answer(self, head):
        Handler.seen.append((self.command, self.path, self.headers.get("User-Agent", "")))
        get, head_status, location = ROUTES.get(self.path.split("?")[0], (404, None, None))
        status = head_status if head and head_status else get
        self.send_response(status)
        if location:
            self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.send_header("Connection", "close")
        self.end_headers()

    def do_HEAD(self):
        self.answer(True)

    def do_GET(self):
        self.answer(False)

    def log_message(self, *args):
        pass


def closed_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def drive(program):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = ("http://127.0.0.1:%d" % server.server_address[1]).encode()
    entries = [
        (base + b"/ok", "OK"), (base + b"/moved", "MOVED-PERMANENT"),
        (base + b"/found", "MOVED-TEMPORARY"), (base + b"/missing", "GONE"),
        (base + b"/removed", "GONE"), (base + b"/broken", "ERROR"), (base + b"/nohead", "OK"),
        (b"ftp://files.example/", "NOT-CHECKED"),
        (b"http://127.0.0.1:%d/" % closed_port(), "UNREACHABLE"), (base + b"/ok?2", "OK"),
        (b"mailto:someone@example.com", "NOT-CHECKED"), (base + b"/missing?2", "GONE"),
    ]
    data_bytes = b"".join(slot(b"." * 24, address, b"Site %d" % (i + 1))
                          for i, (address, _) in enumerate(entries))
    work = tempfile.mkdtemp(prefix="zorval-e2e-links-")
    try:
        env_lines = ["Current Environment Data File = 1"]
        env_lines += ["env%03d.zvl" % k for k in range(1, 9)] + ["sites.dat"] + [""] * 7
        with open(os.path.join(work, "env.dat"), "wb") as f:
            f.write(b"".join(line.encode("ascii") + b"\r\n" for line in env_lines))
        items = ["My Sites"] + ["cat%d" % k for k in range(1, 25)]
        with open(os.path.join(work, "env001.zvl"), "wb") as f:
            f.write(b"".join(line.encode("ascii") + b"\r\n" for line in items))
        data = os.path.join(work, "sites.dat")
        with open(data, "wb") as f:
            f.write(data_bytes)
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", HOME=work)
        for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy"):
            env.pop(name, None)
        proc = subprocess.Popen([program], cwd=work, env=env)
        try:
            run_session(proc, data, data_bytes, entries)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
    finally:
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)


def run_session(proc, data, data_bytes, entries):
    give_focus("Feldo Zorval    Ver1.21")
    key("space")  # START
    main = "FELDO ZORVAL    Ver1.22       REC:12   DSP:0"
    give_focus(main)
    key("ctrl+t")
    give_focus("CHECK LINKS")
    time.sleep(0.3)
    if Handler.seen:
        fail("a site was contacted before the question was answered: %r" % Handler.seen)
    key("Return")  # Yes is the default button

    side = data + ".links"

    def complete():
        try:
            with open(side, "rb") as f:
                return f.read().split(b"\r\n")[-2].startswith(b"END\t12\t")
        except (OSError, IndexError):
            return False

    wait_for("the results file", complete)
    with open(side, "rb") as f:
        lines = f.read().split(b"\r\n")
    results = {}
    for line in lines[1:-2]:
        fields = line.split(b"\t")
        results[int(fields[0])] = fields[3].decode()
    expected = {i + 1: outcome for i, (_, outcome) in enumerate(entries)}
    if results != expected:
        fail("results differ:\n%r\nexpected:\n%r" % (results, expected))
    agents = {agent for _, _, agent in Handler.seen}
    if len(agents) != 1 or not agents.pop().startswith("FELDO-ZORVAL/"):
        fail("requests carried other User-Agents: %r" % Handler.seen)
    with open(data, "rb") as f:
        if f.read() != data_bytes:
            fail("the data file changed")

    give_focus(main)
    key("ctrl+q")
    deadline = time.monotonic() + WAIT
    while proc.poll() is None and time.monotonic() < deadline:
        time.sleep(0.05)
    if proc.poll() is None:
        fail("QUIT did not end the program")
    if proc.returncode != 0:
        fail("the program ended with code %d" % proc.returncode)
    print("PASS: every entry has its expected result; the data file is unchanged", flush=True)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--inside":
        drive(sys.argv[2])
        return 0
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            print("SKIP: %s is not installed" % tool, flush=True)
            return SKIP
    program = os.path.abspath(sys.argv[1])
    with_xvfb = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "with_xvfb.sh")
    return subprocess.run(["sh", with_xvfb, "-s", "-screen 0 1280x1024x24", sys.executable,
                           os.path.abspath(__file__), "--inside", program]).returncode


if __name__ == "__main__":
    sys.exit(main())
