#!/usr/bin/env python3
"""Two machines on one: two Syncthing instances share a folder with a list; both are paused (REST
API), each copy is edited by the program, both resume, and the conflict copy Syncthing makes is
merged as Enter in MERGE merges it. Every slot is checked. Skipped (exit 77) without syncthing."""

import json, os, shutil, socket, subprocess, sys, tempfile, time, urllib.request
import xml.etree.ElementTree as ET

TOOL = sys.argv[1]
SLOTS = 100
DEADLINE = time.monotonic() + 240


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait(what, check, seconds):
    end = min(time.monotonic() + seconds, DEADLINE)
    while time.monotonic() < end:
        if check():
            return
        time.sleep(0.25)
    sys.exit("timed out waiting for " + what)


class Machine:
    def __init__(self, root, name):
        self.home = os.path.join(root, name + "-home")
        self.folder = os.path.join(root, name)
        os.makedirs(self.folder)
        out = subprocess.run(["syncthing", "generate", "--home=" + self.home, "--no-default-folder"],
                             capture_output=True, text=True, check=True).stdout
        self.id = subprocess.run(["syncthing", "--home=" + self.home, "--device-id"],
                                 capture_output=True, text=True, check=True).stdout.strip()
        self.port, self.gui = free_port(), free_port()
        self.key = "zorval-test-" + name
        self.process = None

    def configure(self, other):
        path = os.path.join(self.home, "config.xml")
        tree = ET.parse(path)
        root = tree.getroot()
        for folder in root.findall("folder"):
            root.remove(folder)
        for device in root.findall("device"):
            if device.get("id") != self.id:
                root.remove(device)
            else:
                device.find("address").text = "tcp://127.0.0.1:%d" % self.port
        peer = ET.SubElement(root, "device", id=other.id, name="peer", compression="metadata",
                             introducer="false")
        ET.SubElement(peer, "address").text = "tcp://127.0.0.1:%d" % other.port
        folder = ET.SubElement(root, "folder", id="zorval", label="zorval", path=self.folder,
                               type="sendreceive", rescanIntervalS="1", fsWatcherEnabled="true",
                               fsWatcherDelayS="1")
        for device in (self.id, other.id):
            ET.SubElement(folder, "device", id=device)
        # Both sides changed: the older is kept beside the newer as a conflict copy.
        ET.SubElement(folder, "maxConflicts").text = "10"
        gui = root.find("gui")
        gui.find("address").text = "127.0.0.1:%d" % self.gui
        gui.find("apikey").text = self.key
        options = root.find("options")
        settings = {"listenAddress": "tcp://127.0.0.1:%d" % self.port,
                    "globalAnnounceEnabled": "false", "localAnnounceEnabled": "false",
                    "relaysEnabled": "false", "natEnabled": "false", "startBrowser": "false",
                    "urAccepted": "-1", "autoUpgradeIntervalH": "0", "crashReportingEnabled": "false",
                    # A dial that fails or is dropped (both sides dialling at once) is tried
                    # again in seconds, not after the default minute.
                    "reconnectionIntervalS": "2"}
        for key, value in settings.items():
            element = options.find(key)
            if element is None:
                element = ET.SubElement(options, key)
            element.text = value
        tree.write(path)

    def start(self):
        env = dict(os.environ, STNOUPGRADE="1", STNODEFAULTFOLDER="1")
        self.log = open(self.home + ".log", "w")
        self.process = subprocess.Popen(["syncthing", "--home=" + self.home, "--no-browser",
                                         "--no-restart"], stdout=self.log, stderr=subprocess.STDOUT,
                                        env=env)
        wait("the REST API of " + self.folder, lambda: self.rest("GET", "/rest/system/ping"), 30)

    def rest(self, method, path):
        request = urllib.request.Request("http://127.0.0.1:%d%s" % (self.gui, path), method=method,
                                         headers={"X-API-Key": self.key})
        try:
            with urllib.request.urlopen(request, timeout=2) as answer:
                body = answer.read()
                return json.loads(body) if body else True
        except OSError:
            return None

    def stop(self):
        if self.process:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def data(self, name="sites.dat"):
        try:
            with open(os.path.join(self.folder, name), "rb") as f:
                return f.read()
        except OSError:
            return None


def tool(*args):
    out = subprocess.run([TOOL, *args], capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit("sync_tool %s failed: %s" % (" ".join(args), out.stderr))
    return out.stdout


def item_lines(folder):
    with open(os.path.join(folder, "env001.zvl"), "rb") as f:
        data = f.read()
    if not data.endswith(b"\r\n") or data.count(b"\r\n") != 25:
        sys.exit("env001.zvl is not 25 CR LF lines: %r" % data)
    return data.split(b"\r\n")[:25]


def main():
    if shutil.which("syncthing") is None:
        print("syncthing is not installed (Debian package syncthing): the two-machine test is skipped")
        return 77
    root = tempfile.mkdtemp(prefix="zorval-sync-")
    a, b = Machine(root, "a"), Machine(root, "b")
    a.configure(b)
    b.configure(a)
    try:
        tool("seed", os.path.join(a.folder, "sites.dat"), str(SLOTS))
        base = a.data()
        # One after the other: two instances that dial each other at once can both stall.
        a.start()
        b.start()
        items = a.data("env001.zvl")
        try:
            wait("the list on the second machine",
                 lambda: b.data() == base and b.data("env001.zvl") == items, 90)
        except SystemExit:
            for m in (a, b):
                print(m.folder, sorted(os.listdir(m.folder)))
                print(open(m.home + ".log").read()[-3000:])
            raise
        for m in (a, b):
            if not m.rest("POST", "/rest/system/pause"):
                sys.exit("cannot pause " + m.folder)
        tool("edit", os.path.join(a.folder, "sites.dat"), "a")
        time.sleep(1.1)  # the second edit is the newer one
        tool("edit", os.path.join(b.folder, "sites.dat"), "b")
        edited = {"a": a.data(), "b": b.data()}
        # Each instance knows its own change before it hears of the other's.
        for m in (a, b):
            if not m.rest("POST", "/rest/db/scan?folder=zorval"):
                sys.exit("cannot scan " + m.folder)
        wait("both scans", lambda: all(
            (m.rest("GET", "/rest/db/status?folder=zorval") or {}).get("state") == "idle"
            and (m.rest("GET", "/rest/db/file?folder=zorval&file=sites.dat") or {})
            .get("local", {}).get("size") == len(edited["a"]) for m in (a, b)), 30)
        a.rest("POST", "/rest/system/resume")
        time.sleep(1)
        b.rest("POST", "/rest/system/resume")

        def conflict_copy():
            names = [n for n in os.listdir(a.folder)
                     if n.startswith("sites.sync-conflict-") and n.endswith(".dat")]
            journals = [n for n in os.listdir(a.folder)
                        if n.startswith("sites.dat.sync-conflict-") and n.endswith(".journal")]
            items = [n for n in os.listdir(a.folder)
                     if n.startswith("env001.sync-conflict-") and n.endswith(".zvl")]
            return names and journals and items and a.data() in edited.values()
        try:
            wait("the conflict copy", conflict_copy, 60)
        except SystemExit:
            print(sorted(os.listdir(a.folder)), sorted(os.listdir(b.folder)))
            print(a.data() == edited["a"], a.data() == edited["b"], b.data() == edited["b"])
            print(open(a.home + ".log").read()[-2000:])
            raise
        # Let the folder settle: the winner and both conflict copies in place.
        time.sleep(3)
        for m in (a, b):
            m.stop()
        winner3 = item_lines(a.folder)[3]
        out = tool("merge", os.path.join(a.folder, "sites.dat"))
        print(out.strip())
        merged = a.data()
        slots = [merged[i:i + 384] for i in range(0, len(merged), 384)]
        present = set(slots)
        conflicts = [int(line.split()[1]) for line in out.splitlines() if line.startswith("conflict")]
        if conflicts != [41, 42, 43, 44, 45]:
            sys.exit("conflicts %s, not slots 41 to 45" % conflicts)
        # Every entry either side made is in the list; every deletion of one side alone holds.
        for side, data in edited.items():
            for i in range(0, len(data), 384):
                s, was = data[i:i + 384], base[i:i + 384]
                if s != was and not s.startswith(b"?" * 24) and s not in present:
                    sys.exit("slot %d of side %s is missing from the merge" % (i // 384 + 1, side))
        for n in list(range(21, 31)) + list(range(71, 81)):
            if not slots[n - 1].startswith(b"?" * 24):
                sys.exit("slot %d is not deleted after the merge" % n)
        if len(slots) != SLOTS + 10 + 10 + 5:
            sys.exit("the merge holds %d slots, not %d" % (len(slots), SLOTS + 25))
        if any(n.startswith("sites.sync-conflict-") for n in os.listdir(a.folder)):
            sys.exit("the conflict copy is still beside the list")
        if not any(n.startswith("sites.sync-conflict-") for n in os.listdir(os.path.join(a.folder, "backup"))):
            sys.exit("the conflict copy is not in backup/")
        # The category file: the line both named stays as the winner had it; each side's newly
        # filled category is in; its conflict copy went to backup/.
        lines = item_lines(a.folder)
        if lines[3] != winner3 or lines[10] != b"a-filled" or lines[11] != b"b-filled":
            sys.exit("env001.zvl after the merge: %s" % lines)
        if any(n.startswith("env001.sync-conflict-") for n in os.listdir(a.folder)):
            sys.exit("the category file's conflict copy is still beside it")
        if not any(n.startswith("env001.sync-conflict-") for n in os.listdir(os.path.join(a.folder, "backup"))):
            sys.exit("the category file's conflict copy is not in backup/")
        print("merged: every slot and category line checked")
        return 0
    finally:
        for m in (a, b):
            m.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
