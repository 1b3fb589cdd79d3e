#!/usr/bin/env python3
"""Writes the sample working folder (sample/): env.dat, env001.zvl and sites.dat, in code page 932."""
import os
import sys

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "sample")
os.makedirs(out, exist_ok=True)

def lines(path, values):
    with open(os.path.join(out, path), "wb") as f:
        for v in values:
            f.write(v.encode("cp932") + b"\r\n")

lines("env.dat", ["Current Environment Data File = 1"]
      + ["env%03d.zvl" % k for k in range(1, 9)]
      + ["sites.dat"] + [""] * 7)

lines("env001.zvl", [
    "私のお気に入り Favourites",
    "ニュース", "Search", "辞書", "Maps", "天気", "Travel",
    "Programming", "Qt", "C++", "Linux", "Open Source", "Docs",
    "音楽", "Books", "映画", "Shopping", "Cooking", "写真",
    "Science", "Museum", "Sports", "Kids", "Work", "Misc",
])

def flags(*cats):
    return "".join("@" if k in cats else "." for k in range(1, 25))

def field(text, width):
    b = text.encode("cp932")[:width]
    return b + b" " * (width - len(b))

sites = [
    ("https://www.qt.io/", "Qt", "The toolkit this program is built with", flags(8, 12)),
    ("https://www.debian.org/", "Debian", "The universal operating system", flags(10, 11)),
    ("https://www.nhk.or.jp/", "NHK ニュース", "日本のニュース", flags(1)),
    ("https://www.jma.go.jp/", "気象庁", "天気予報と防災情報", flags(5)),
    ("https://www.openstreetmap.org/", "OpenStreetMap", "Free world map", flags(4, 11)),
    ("https://en.cppreference.com/", "cppreference", "C and C++ reference", flags(7, 9, 12)),
    ("https://www.wikipedia.org/", "Wikipedia", "The free encyclopedia", flags(2, 3, 19)),
    ("https://www.aozora.gr.jp/", "青空文庫", "著作権の切れた作品", flags(14)),
    ("https://www.kahaku.go.jp/", "国立科学博物館", "上野の博物館", flags(19, 20)),
    ("https://www.gutenberg.org/", "Project Gutenberg", "Free ebooks", flags(14, 11)),
    ("https://www.cookpad.com/", "クックパッド", "レシピ検索", flags(17)),
    ("https://kernel.org/", "The Linux Kernel Archives", "", flags(10)),
]
with open(os.path.join(out, "sites.dat"), "wb") as f:
    for address, name, comment, fl in sites:
        f.write(fl.encode("ascii") + field(address, 120) + field(name, 120) + field(comment, 120))
