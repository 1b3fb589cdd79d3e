#!/usr/bin/env python3
"""Walks the accessibility tree of every window of the program, as a screen reader sees it on the
accessibility bus (AT-SPI), and fails on any control without a name a person would hear.

usage: walk.py HELPER   (HELPER opens every window and prints READY; see a11y_windows.cpp)

The walk runs under an X server of its own (tests/with_xvfb.sh) and a private session bus
(dbus-run-session), so it never meets another desktop's bus. Every wait is bounded."""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
READY_WAIT = 30.0  # seconds for the helper to show its windows
TREE_WAIT = 30.0   # seconds for the windows to appear on the bus
WINDOWS = 15       # main, two splashes and the twelve dialogs and windows the helper opens
# Category 3 of the helper's item entry file, shortened on screen.
LONG_CATEGORY = "A category name far too long for its box"


# Controls that must be on screen with these roles and names.
EXPECTED = {
    "MERGE": {
        ("table", "Entries both copies changed"),
        ("table", "Lines the copies hold differently"),
        ("push button", "KEEP THIS LIST'S"),
        ("push button", "KEEP THE OTHER COPY'S"),
        ("push button", "KEEP BOTH"),
        ("push button", "KEEP THIS LIST'S LINE"),
        ("push button", "KEEP THE OTHER COPY'S LINE"),
        ("push button", "MERGE, KEEPING BOTH OF EVERY CONFLICT"),
        ("push button", "MERGE AS CHOSEN"),
        ("push button", "CANCEL"),
    },
}


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def walk(app):
    import pyatspi

    controls = {
        pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
        pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
        pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_LIST,
        pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE,
        pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER, pyatspi.ROLE_PROGRESS_BAR,
        pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM,
    }
    cells = {pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LIST_ITEM}
    top_roles = {pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME}

    problems = []
    report = []
    deleted_rows = 0
    for window in app:
        title = window.name
        role = window.getRole()
        if role not in top_roles:
            problems.append("%r has the role %s, not dialog or frame" %
                            (title, window.getRoleName()))
        if not title.strip():
            problems.append("a %s has no name" % window.getRoleName())
        counted = 0
        unnamed = []
        shown = {}  # (role, name) of the controls on screen: each says which one it is
        stack = [(window, title)]
        while stack:
            node, path = stack.pop()
            for child in node:
                if child is None:
                    continue
                child_role = child.getRole()
                name = child.name or ""
                where = "%s > %s" % (path, child.getRoleName())
                if child_role in controls:
                    counted += 1
                    if not name.strip():
                        unnamed.append(where)
                    elif child.getState().contains(pyatspi.STATE_SHOWING):
                        key = (child.getRoleName(), name)
                        shown[key] = shown.get(key, 0) + 1
                if child_role in cells:
                    if "deleted" in name.lower() and title == "FIND":
                        deleted_rows += 1
                    continue  # a table's cells are its content, named by their text
                stack.append((child, where + (" %r" % name if name else "")))
        report.append("%-44s %-7s %3d controls, %d unnamed" %
                      (repr(title), window.getRoleName(), counted, len(unnamed)))
        problems.extend("unnamed: " + u for u in unnamed)
        problems.extend("%r: %d of its %ss are called %r" % (title, n, role_name, name)
                        for (role_name, name), n in shown.items() if n > 1)
        missing = sorted(EXPECTED.get(title, set()) - set(shown))
        problems.extend("%r: no %s called %r" % (title, role_name, name)
                        for role_name, name in missing)
        if (title.startswith("FELDO ZORVAL") or title == "FIND") and \
                ("check box", LONG_CATEGORY) not in shown:
            problems.append("%r: no check box says the whole name %r" % (title, LONG_CATEGORY))
    return report, problems, deleted_rows, len(report)


def inside(helper):
    import pyatspi

    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    proc = subprocess.Popen([helper], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
    try:
        deadline = time.monotonic() + READY_WAIT
        line = b""
        while not line.startswith(b"READY"):
            left = deadline - time.monotonic()
            if left <= 0 or proc.poll() is not None:
                fail("the helper did not open its windows (exit %r)" % proc.poll())
            if select.select([proc.stdout], [], [], left)[0]:
                line = proc.stdout.readline()
                if not line:
                    fail("the helper ended before it was ready")

        desktop = pyatspi.Registry.getDesktop(0)
        deadline = time.monotonic() + TREE_WAIT
        app = None
        while time.monotonic() < deadline:
            for candidate in desktop:
                try:
                    if candidate is not None and candidate.get_process_id() == proc.pid:
                        app = candidate
                except Exception:  # an application that left the bus meanwhile
                    continue
            if app is not None and app.childCount >= WINDOWS:
                break
            time.sleep(0.2)
        if app is None:
            fail("the program did not appear on the accessibility bus")
        if app.childCount < WINDOWS:
            fail("%d windows on the bus, %d expected" % (app.childCount, WINDOWS))

        report, problems, deleted_rows, windows = walk(app)
        for line in report:
            print(line, flush=True)
        if deleted_rows == 0:
            problems.append("no row of FIND says that its entry is deleted")
        if problems:
            for p in problems:
                print("  " + p, flush=True)
            fail("%d problems" % len(problems))
        print("PASS: %d windows, every control named" % windows, flush=True)
    finally:
        if proc.poll() is None:
            proc.stdin.close()
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
                fail("the helper did not end when asked")
    if proc.returncode != 0:
        fail("the helper ended with status %d" % proc.returncode)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--inside":
        inside(sys.argv[2])
        return 0
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    for tool in ("Xvfb", "dbus-run-session"):
        if shutil.which(tool) is None:
            print("SKIP: %s is not installed" % tool, flush=True)
            return SKIP
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        print("SKIP: %s has no pyatspi (python3-pyatspi)" % sys.executable, flush=True)
        return SKIP
    with_xvfb = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "with_xvfb.sh")
    # The bus daemons the session starts may outlive it for a moment: they write into a file, not
    # into the pipe the test runner waits on.
    with tempfile.TemporaryFile() as out:
        try:
            status = subprocess.run(
                ["sh", with_xvfb, "dbus-run-session", "--", sys.executable,
                 os.path.abspath(__file__), "--inside", os.path.abspath(sys.argv[1])],
                stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                timeout=120).returncode
        except subprocess.TimeoutExpired:
            status = None
        out.seek(0)
        sys.stdout.write(out.read().decode("utf-8", "replace"))
        sys.stdout.flush()
    if status is None:
        print("FAIL: the walk did not end within 120 s", flush=True)
        return 1
    return status


if __name__ == "__main__":
    sys.exit(main())
