#!/usr/bin/env python3
"""Checks the bookmark files against Firefox: run by tools/browser-roundtrip.sh (see there)."""
import collections
import json
import os
import shutil
import socket
import sqlite3
import subprocess
import sys
import time
import urllib.parse

SLOT, FLAGS, TEXT = 384, 24, 120
MARIONETTE_PORT = 28417

# Every connection goes to a dead loopback port and no name is ever looked up; everything that
# would call home on its own is off. Written before Firefox first starts on the profile.
OFFLINE_PREFS = {
    "network.proxy.type": 1,
    "network.proxy.http": "127.0.0.1", "network.proxy.http_port": 9,
    "network.proxy.ssl": "127.0.0.1", "network.proxy.ssl_port": 9,
    "network.proxy.socks": "127.0.0.1", "network.proxy.socks_port": 9,
    "network.proxy.socks_remote_dns": True,
    "network.proxy.share_proxy_settings": True,
    "network.proxy.no_proxies_on": "",
    "network.proxy.allow_hijacking_localhost": True,
    "network.proxy.failover_direct": False,
    "network.dns.disabled": True,
    "network.dns.disablePrefetch": True,
    "network.trr.mode": 5,
    "network.prefetch-next": False,
    "network.predictor.enabled": False,
    "network.http.speculative-parallel-limit": 0,
    "browser.places.speculativeConnect.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "captivedetect.canonicalURL": "",
    "app.update.enabled": False, "app.update.auto": False, "app.update.url": "",
    "app.normandy.enabled": False, "app.normandy.api_url": "",
    "app.shield.optoutstudies.enabled": False,
    "messaging-system.rsexperimentloader.enabled": False,
    "datareporting.healthreport.uploadEnabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.usage.uploadEnabled": False,
    "toolkit.telemetry.enabled": False, "toolkit.telemetry.unified": False,
    "toolkit.telemetry.archive.enabled": False, "toolkit.telemetry.server": "",
    "toolkit.telemetry.shutdownPingSender.enabled": False,
    "toolkit.telemetry.firstShutdownPing.enabled": False,
    "toolkit.telemetry.newProfilePing.enabled": False,
    "toolkit.telemetry.updatePing.enabled": False,
    "toolkit.telemetry.bhrPing.enabled": False,
    "toolkit.coverage.endpoint.base": "",
    "browser.ping-centre.telemetry": False,
    "browser.newtabpage.activity-stream.feeds.telemetry": False,
    "browser.newtabpage.activity-stream.telemetry": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "browser.safebrowsing.downloads.remote.enabled": False,
    "browser.safebrowsing.blockedURIs.enabled": False,
    "browser.safebrowsing.passwords.enabled": False,
    "browser.safebrowsing.provider.google.updateURL": "",
    "browser.safebrowsing.provider.google4.updateURL": "",
    "browser.safebrowsing.provider.mozilla.updateURL": "",
    "privacy.trackingprotection.enabled": False,
    "extensions.update.enabled": False, "extensions.update.autoUpdateDefault": False,
    "extensions.getAddons.cache.enabled": False, "extensions.blocklist.enabled": False,
    "extensions.systemAddon.update.enabled": False, "extensions.systemAddon.update.url": "",
    "extensions.pocket.enabled": False,
    "browser.region.network.url": "", "browser.region.update.enabled": False,
    "browser.search.update": False, "browser.search.geoip.url": "",
    "geo.enabled": False, "geo.provider.network.url": "",
    "dom.push.enabled": False, "dom.push.connection.enabled": False, "dom.push.serverURL": "",
    "services.settings.server": "http://127.0.0.1:9",
    "services.sync.enabled": False, "identity.fxaccounts.enabled": False,
    "browser.newtabpage.enabled": False,
    "browser.newtabpage.activity-stream.feeds.topsites": False,
    "browser.newtabpage.activity-stream.feeds.section.topstories": False,
    "browser.newtabpage.activity-stream.showSponsored": False,
    "browser.newtabpage.activity-stream.showSponsoredTopSites": False,
    "browser.topsites.contile.enabled": False,
    "browser.urlbar.suggest.quicksuggest.sponsored": False,
    "browser.urlbar.suggest.quicksuggest.nonsponsored": False,
    "browser.startup.page": 0, "browser.startup.homepage": "about:blank",
    "browser.startup.homepage_override.mstone": "ignore",
    "startup.homepage_welcome_url": "", "startup.homepage_welcome_url.additional": "",
    "browser.shell.checkDefaultBrowser": False, "browser.aboutwelcome.enabled": False,
    "browser.uitour.enabled": False, "browser.discovery.enabled": False,
    "browser.crashReports.unsubmittedCheck.enabled": False,
    "browser.tabs.crashReporting.sendReport": False, "breakpad.reportURL": "",
    "security.OCSP.enabled": 0,
    "security.remote_settings.crlite_filters.enabled": False,
    "security.remote_settings.intermediates.enabled": False,
    "media.gmp-manager.url": "", "media.gmp-provider.enabled": False,
    "media.gmp-gmpopenh264.enabled": False, "media.gmp-widevinecdm.enabled": False,
    "signon.management.page.breach-alerts.enabled": False,
}


def pref_line(name, value):
    return "user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value))


# ---- Firefox ------------------------------------------------------------------------------------

def marionette_quit(port, limit):
    """Asks Firefox, over its loopback Marionette port, to quit as a user would."""
    end = time.time() + limit
    while True:
        try:
            sock = socket.create_connection(("127.0.0.1", port), timeout=20)
            break
        except OSError:
            if time.time() > end:
                raise RuntimeError("Firefox's Marionette port %d never opened" % port)
            time.sleep(0.3)

    def receive():
        head = b""
        while not head.endswith(b":"):
            byte = sock.recv(1)
            if not byte:
                raise RuntimeError("Marionette closed the connection")
            head += byte
        size, body = int(head[:-1]), b""
        while len(body) < size:
            chunk = sock.recv(size - len(body))
            if not chunk:
                raise RuntimeError("Marionette closed the connection")
            body += chunk
        return json.loads(body)

    def send(message):
        data = json.dumps(message).encode()
        sock.sendall(str(len(data)).encode() + b":" + data)

    receive()
    send([0, 1, "WebDriver:NewSession", {"capabilities": {}}])
    receive()
    send([0, 2, "Marionette:Quit", {"flags": ["eAttemptQuit"]}])
    receive()
    sock.close()


def read_places(path):
    """Every bookmark (links, not tags) in tree order: (folder path, title, url)."""
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True)
    rows = db.execute("SELECT b.id, b.type, b.parent, b.position, b.title, p.url, b.guid "
                      "FROM moz_bookmarks b LEFT JOIN moz_places p ON p.id = b.fk").fetchall()
    db.close()
    children = collections.defaultdict(list)
    by_id = {}
    for row in rows:
        by_id[row[0]] = row
        children[row[2]].append(row)
    out = []

    def walk(folder, path):
        for row in sorted(children[folder], key=lambda r: r[3]):
            if row[1] == 1:
                out.append((path, row[4] or "", row[5] or ""))
            elif row[1] == 2:
                walk(row[0], path + (row[4] or "",))

    # The roots: the menu holds what a file outside any special folder gives; tags are left out.
    for guid, name in (("menu________", "menu"), ("toolbar_____", "toolbar"),
                       ("unfiled_____", "unfiled"), ("mobile______", "mobile")):
        for row in rows:
            if row[6] == guid:
                walk(row[0], (name,))
    return out


def firefox_import(firefox, html, work, name, log):
    """Imports `html` into a new Firefox profile; returns its bookmarks and Firefox's own export
    of them (written by Firefox at shutdown)."""
    profile = os.path.join(work, name + "-profile")
    os.makedirs(profile)
    io_file = os.path.join(profile, "bookmarks-io.html")
    shutil.copyfile(html, io_file)
    with open(os.path.join(profile, "user.js"), "w", encoding="utf-8") as out:
        for key, value in OFFLINE_PREFS.items():
            out.write(pref_line(key, value))
        out.write(pref_line("browser.places.importBookmarksHTML", True))
        out.write(pref_line("browser.bookmarks.file", io_file))
        out.write(pref_line("browser.bookmarks.autoExportHTML", True))
        out.write(pref_line("marionette.port", MARIONETTE_PORT))
    env = dict(os.environ, HOME=os.path.join(work, "home"), MOZ_CRASHREPORTER_DISABLE="1")
    env.pop("DISPLAY", None)
    with open(os.path.join(work, name + "-firefox.log"), "w") as ff_log:
        proc = subprocess.Popen(["timeout", "120", firefox, "--headless", "-no-remote",
                                 "-marionette", "-profile", profile, "about:blank"],
                                env=env, stdout=ff_log, stderr=subprocess.STDOUT)
        try:
            # The import runs in the background after the window opens: wait until the
            # bookmarks stop coming (copying the database with its write-ahead log).
            snap = os.path.join(work, name + "-snap")
            last, steady, end = None, 0, time.time() + 60
            while time.time() < end and steady < 4:
                time.sleep(0.5)
                os.makedirs(snap, exist_ok=True)
                try:
                    for suffix in ("", "-wal"):
                        src = os.path.join(profile, "places.sqlite" + suffix)
                        if os.path.exists(src):
                            shutil.copyfile(src, os.path.join(snap, "places.sqlite" + suffix))
                    count = len(read_places(os.path.join(snap, "places.sqlite")))
                except (OSError, sqlite3.Error):
                    continue
                steady = steady + 1 if count == last and count > 0 else 0
                last = count
            marionette_quit(MARIONETTE_PORT, 30)
            rc = proc.wait(timeout=90)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
    if rc != 0:
        raise RuntimeError("Firefox ended with %d (see %s-firefox.log)" % (rc, name))
    places = read_places(os.path.join(profile, "places.sqlite"))
    log("  Firefox imported %s: %d bookmarks" % (os.path.basename(html), len(places)))
    return places, io_file


# ---- the program ---------------------------------------------------------------------------------

def slot_bytes(flags, address, name, comment=""):
    def field(text):
        data = text.encode("cp932")
        assert len(data) <= TEXT, text
        return data + b" " * (TEXT - len(data))
    return flags.encode("ascii") + field(address) + field(name) + field(comment)


# Entries of our own beside the sample's: Japanese and ASCII names, the characters the export
# writes as entities, half-width kana, JIS symbols, a full-width space, spaces (which the export
# drops), an address with a query, a name of exactly 120 bytes, a deleted entry, an address
# without a scheme, and a Japanese path.
OWN_ENTRIES = [
    ("@.......@...............", "https://search.example.jp/?q=tokyo&lang=ja", "検索 <東京> & \"大阪\""),
    ("........................", "https://kana.example.jp/", "ﾊﾝｶｸ ｶﾀｶﾅ　全角スペース"),
    ("...@....................", "https://map.example.jp/path/to/page.html", "地図～－∥①"),
    ("????????????????????????", "https://deleted.example.jp/", "削除した項目"),
    ("...................@....", "https://long.example.jp/", "長" * 60),
    ("..........@.............", "www.example.org/page", "No scheme"),
    ("........@...............", "https://ja.example.jp/日本語/ページ", "日本語のパス"),
    (".@@.@...................", "http://www.example.com/a b/", "Spaced Name With 'quotes'"),
]


def make_data(sample, path):
    with open(sample, "rb") as src:
        data = src.read()
    for flags, address, name in OWN_ENTRIES:
        data += slot_bytes(flags, address, name)
    with open(path, "wb") as out:
        out.write(data)


def read_data(path):
    """The slots of a data file, decoded here from code page 932: (flags, address, name)."""
    with open(path, "rb") as src:
        data = src.read()
    out = []
    for at in range(0, len(data), SLOT):
        slot = data[at:at + SLOT].ljust(SLOT, b" ")
        text = lambda a, b: slot[a:b].decode("cp932", errors="replace")
        out.append((text(0, FLAGS), text(FLAGS, FLAGS + TEXT), text(FLAGS + TEXT, SLOT - TEXT)))
    return out


def read_items(path):
    with open(path, "rb") as src:
        lines = src.read().decode("cp932").splitlines()
    return lines[0], (lines[1:25] + [""] * 24)[:24]


def expected_from_data(data, names, grouped):
    """What Firefox should hold after importing the program's file: (folder, title, url)."""
    out = []
    def entry(folder, name, address):
        return (folder, name.replace(" ", ""), address.replace(" ", ""))
    live = [r for r in data if not (grouped and r[0] == "?" * FLAGS)]
    for flags, address, name in live:
        if not grouped or "@" not in flags:
            out.append(entry(("menu",), name, address))
    if grouped:
        for k in range(24):
            for flags, address, name in live:
                if flags[k] == "@":
                    out.append(entry(("menu", names[k]), name, address))
    return out


# ---- comparing -----------------------------------------------------------------------------------

def browser_form(url):
    """An address as Firefox stores it: scheme and host in lower case, a bare host given its "/",
    characters outside ASCII in the path percent-encoded as UTF-8."""
    parts = urllib.parse.urlsplit(url)
    if not parts.scheme or not parts.netloc:
        return url
    path = urllib.parse.quote(parts.path, safe="/%:@!$&'()*+,;=-._~") or "/"
    query = urllib.parse.quote(parts.query, safe="/%:@!$&'()*+,;=-._~?")
    out = "%s://%s%s" % (parts.scheme.lower(), parts.netloc.lower(), path)
    return out + ("?" + query if parts.query else "") + ("#" + parts.fragment if parts.fragment else "")


# The characters that code page 932 stores as the bytes of a JIS character and reads back in the
# form Windows gives those bytes (the README's "What you see and type"): 〜 ‖ − — ¢ £ ¬.
WINDOWS_FORMS = str.maketrans("\u301c\u2016\u2212\u2014\u00a2\u00a3\u00ac",
                              "\uff5e\u2225\uff0d\u2015\uffe0\uffe1\uffe2")


def compare(label, expected, got, log):
    """Each expected entry against Firefox's, by address within its folder; returns the counts."""
    unused = list(got)
    counts = collections.Counter()
    for folder, title, url in expected:
        match = next((g for g in unused if g[0] == folder and g[2] == url), None)
        how = "same"
        if match is None:
            match = next((g for g in unused if g[0] == folder and g[2] == browser_form(url)),
                         None)
            how = "same after Firefox's address normalisation"
        if match is None and not urllib.parse.urlsplit(url).scheme:
            counts["left out by Firefox: no scheme"] += 1
            log("  %s: left out by Firefox (an address without a scheme): %r" % (label, url))
            continue
        if match is None:
            counts["missing in Firefox"] += 1
            log("  %s: MISSING in Firefox: %s %r %r" % (label, "/".join(folder), title, url))
            continue
        unused.remove(match)
        if match[1] != title and match[1] == title.translate(WINDOWS_FORMS):
            counts["title in the Windows form of a JIS character"] += 1
            log("  %s: title in the Windows form of a JIS character at %s: %r -> %r"
                % (label, url, title, match[1]))
        elif match[1] != title:
            counts["title differs"] += 1
            log("  %s: TITLE differs at %s: expected %r, Firefox %r"
                % (label, url, title, match[1]))
        elif how != "same":
            counts[how] += 1
            log("  %s: %s: %r -> %r" % (label, how, url, match[2]))
        else:
            counts["same"] += 1
    for folder, title, url in unused:
        counts["extra in Firefox"] += 1
        log("  %s: EXTRA in Firefox: %s %r %r" % (label, "/".join(folder), title, url))
    log("  %s: %d compared: %s" % (label, len(expected),
                                   ", ".join("%s %d" % kv for kv in sorted(counts.items()))))
    return counts


def cp932_bytes(text):
    try:
        return len(text.encode("cp932"))
    except UnicodeEncodeError:
        return None


def cut(name):
    """The name as a slot holds it: at most 120 bytes, never half a character."""
    out = ""
    for ch in name:
        if len((out + ch).encode("cp932", errors="replace")) > TEXT:
            break
        out += ch
    return out


def make_profile(path):
    """A bookmark file in Firefox's format that looks like a profile used for years: nested
    folders, the toolbar and other bookmarks, tags, keywords, separators, Japanese and ASCII
    names, entities, an address longer than 120 bytes, the same address in two folders, an
    emoji, a place: query. Firefox imports it and writes its own export of it."""
    import html as h
    n = [0]
    def link(url, title, extra=""):
        n[0] += 1
        return '<DT><A HREF="%s" ADD_DATE="%d" LAST_MODIFIED="%d"%s>%s</A>' % (
            h.escape(url), 1600000000 + n[0], 1600000100 + n[0], extra, h.escape(title))
    def folder(name, items, extra=""):
        return (['<DT><H3 ADD_DATE="1600000000" LAST_MODIFIED="1600000001"%s>%s</H3>'
                 % (extra, h.escape(name)), "<DL><p>"] + ["    " + i for i in items]
                + ["</DL><p>"])
    news = [link("https://news%d.example.jp/" % k, "ニュースサイト%d 速報" % k,
                 ' TAGS="ニュース"' if k % 2 else "") for k in range(1, 9)]
    local = [link("https://%s.example.jp/local/" % p, "%sの地方紙" % j)
             for p, j in (("hokkaido", "北海道"), ("okinawa", "沖縄"), ("kyoto", "京都"))]
    dev = [link("https://docs.example.org/qt/%d.html" % k, "Qt 6 docs — part %d" % k)
           for k in range(1, 7)]
    dev += [link("https://dev.example.com/search?q=c%2B%2B&sort=new", "C++ search & sort <new>",
                 ' SHORTCUTURL="cpp"'),
            link("ftp://ftp.example.org/pub/", "FTP archive"),
            link("https://news1.example.jp/", "ニュースサイト1 (開発にも)")]
    travel = [link("https://travel.example.jp/%E4%BA%AC%E9%83%BD/", "京都の旅 ～ 紅葉"),
              link("https://travel.example.jp/plan?from=%E6%9D%B1%E4%BA%AC&to=%E5%A4%A7%E9%98%AA"
                   "&date=2026-12-20&people=2&" + "x" * 90, "とても長いアドレスの旅行計画"),
              link("https://hotel.example.jp/", "ﾎﾃﾙ予約　ｻｲﾄ")]
    hobby = [link("https://music.example.jp/%d" % k, "音楽 #%d ♪" % k) for k in range(1, 5)]
    hobby += [link("https://cake.example.fr/", "Gâteau 🍰"),
              link("https://photo.example.jp/", "写真 &quot;作品&quot; 集"),  # typed as shown
              link("https://jis.example.jp/", "波ダッシュ〜 ‖ − ¢ £ ¬"),
              link("place:sort=8&maxResults=10", "よく見るページ")]
    menu = (folder("ニュース", news + ["<HR>"] + folder("地方紙", local))
            + folder("開発", dev) + folder("旅行", travel) + folder("趣味", hobby)
            + [link("https://www.example.com/", "Example Domain"),
               link("https://bank.example.jp/login", "銀行 ログイン", ' TAGS="大事,お金"')])
    toolbar = folder("Bookmarks Toolbar",
                     [link("https://mail.example.jp/", "メール"),
                      link("https://calendar.example.jp/", "予定表")]
                     + folder("よく使う", [link("https://dict.example.jp/", "辞書")]),
                     ' PERSONAL_TOOLBAR_FOLDER="true"')
    other = folder("Other Bookmarks",
                   [link("https://later.example.jp/%d" % k, "あとで読む %d" % k)
                    for k in range(1, 6)], ' UNFILED_BOOKMARKS_FOLDER="true"')
    lines = ["<!DOCTYPE NETSCAPE-Bookmark-file-1>",
             '<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">',
             "<TITLE>Bookmarks</TITLE>", "<H1>Bookmarks Menu</H1>", "", "<DL><p>"]
    lines += ["    " + i for i in menu + toolbar + other] + ["</DL>", ""]
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))


def main():
    firefox, helper, source, work = sys.argv[1:5]
    log_lines = []
    def log(line):
        print(line, flush=True)
        log_lines.append(line)
    sample = os.path.join(source, "sample")
    items = os.path.join(sample, "env001.zvl")
    title, names = read_items(items)
    totals = collections.Counter()

    # 1. The program's own files, in each export mode, into Firefox.
    data_path = os.path.join(work, "sites.dat")
    make_data(os.path.join(sample, "sites.dat"), data_path)
    data = read_data(data_path)
    log("1. The program's bookmark file into Firefox (%d slots: the sample's and %d of ours)"
        % (len(data), len(OWN_ENTRIES)))
    for mode in ("sjis", "utf8", "grouped"):
        html = os.path.join(work, "BookMark-%s.htm" % mode)
        subprocess.run([helper, "export", mode, data_path, items, html], check=True)
        got, _ = firefox_import(firefox, html, work, "export-" + mode, log)
        totals += compare(mode, expected_from_data(data, names, mode == "grouped"), got, log)

    # 2. Firefox's exports through the program and back into Firefox.
    log("2. Firefox's export through IMPORT BOOKMARK and MAKE BOOKMARK back into Firefox")
    original = os.path.join(source, "tests", "data", "firefox-export.html")
    first, regenerated = firefox_import(firefox, original, work, "original", log)
    fresh = os.path.join(work, "firefox-153-export.html")
    shutil.copyfile(regenerated, fresh)
    made = os.path.join(work, "profile.html")
    make_profile(made)
    _, regenerated = firefox_import(firefox, made, work, "profile", log)
    profile_export = os.path.join(work, "firefox-153-profile-export.html")
    shutil.copyfile(regenerated, profile_export)
    for label, html, in_firefox in (("firefox-export.html", original, first),
                                    ("this Firefox's own export of it", fresh, None),
                                    ("this Firefox's export of a profile", profile_export, None)):
        if in_firefox is None:
            in_firefox, _ = firefox_import(firefox, html, work, "again-%d" % len(log_lines), log)
        target = os.path.join(work, "imported-%d.dat" % len(log_lines))
        run = subprocess.run([helper, "import", html, target, items], check=True,
                             capture_output=True)
        plan = json.loads(run.stdout)
        entries = plan["entries"]
        log("  %s: %d links in Firefox, %d entries in the preview, %d written"
            % (label, len(in_firefox), len(entries), plan["written"]))
        for e in entries:
            log("    %-45s %r %r" % (e["preview"], e["name"][:30], e["address"]))
        if len(entries) != len(in_firefox):
            totals["not accounted for"] += abs(len(entries) - len(in_firefox))
            log("  %s: the preview does not account for every link" % label)
        html_back = target + ".htm"
        subprocess.run([helper, "export", "sjis", target, items, html_back], check=True)
        back, _ = firefox_import(firefox, html_back, work, "back-%d" % len(log_lines), log)
        # What fits: the links the import writes (an address of at most 120 bytes in code page
        # 932, not javascript:, not one seen earlier in the file, no character code page 932
        # lacks), as Firefox held them at first, their names as a slot holds them. The preview
        # lists the file's links in Firefox's order: the two are paired one to one.
        fits = []
        for (folder, t, u), e in zip(in_firefox, entries):
            if u != e["address"] and u != browser_form(e["address"]):
                totals["not accounted for"] += 1
                log("    the preview's entry %r is not Firefox's %r" % (e["address"], u))
            elif e["written"]:
                fits.append((("menu",), cut(t.replace(" ", "")), u.replace(" ", "")))
                if cut(t.replace(" ", "")) != t.replace(" ", ""):
                    log("    compared with its name cut to 120 bytes, as the import stores it: "
                        "%r" % u)
            else:
                log("    left out: %s %r %r" % (e["preview"], t[:30], u[:60]))
        totals += compare(label + " back", fits, back, log)

    log("Totals: " + ", ".join("%s %d" % kv for kv in sorted(totals.items())))
    with open(os.path.join(work, "report.txt"), "w", encoding="utf-8") as out:
        out.write("\n".join(log_lines) + "\n")
    bad = sum(v for k, v in totals.items() if k in ("missing in Firefox", "title differs",
                                                   "extra in Firefox", "not accounted for"))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
