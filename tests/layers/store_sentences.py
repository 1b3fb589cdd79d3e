#!/usr/bin/env python3
"""The store reports what happened as data and never words a sentence a user reads: that is the
messages module's work (commands/messages.cpp). Fails when a file under store/ calls a translation
function (tr, translate, QT_TR_NOOP, ...), names a translation context (StoreText, Messages), or
holds a string literal that reads as prose: four or more words in a row.

Comments are left out. A literal that is a line of a stored file, not a sentence, is listed in
FILE_CONTENTS; a static_assert's text is for the developer and is passed over.

`--self-test` runs the same check over a small tree planted with each fault and fails unless every
one is found, and nothing in a clean file is.
"""
import os
import re
import sys
import tempfile

# Text of the program's own files, written and read as they stand.
FILE_CONTENTS = {
    "Current Environment Data File = ",
}

TRANSLATION = [
    (re.compile(r"(?<![\w.>:])tr\s*\("), "a tr() call"),
    (re.compile(r"::tr\s*\("), "a tr() call"),
    (re.compile(r"\btranslate\s*\("), "a translate() call"),
    (re.compile(r"\bqtTrId\s*\("), "a qtTrId() call"),
    (re.compile(r"\bQT_TR(ANSLATE)?_N?NOOP\w*\b"), "a QT_TR_NOOP mark"),
    (re.compile(r"\bQ_DECLARE_TR_FUNCTIONS\b"), "a translation context"),
    (re.compile(r"\bStoreText\b"), "the StoreText context"),
    (re.compile(r"\bMessages\b"), "the Messages context"),
]

# Four or more words of letters, each separated by spaces only.
PROSE = re.compile(r"[A-Za-z][A-Za-z']*(?: +[A-Za-z][A-Za-z',]*){3,}")


def without_comments(text):
    """The source with comments blanked out (line numbers kept) and its string literals found:
    returns (code, literals), literals as (line, content)."""
    code = []
    literals = []
    i, line, n = 0, 1, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            code.append("\n" * text.count("\n", i, end))
            i = end
            continue
        if c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            if c == '"':
                literals.append((line, text[i + 1 : j]))
            code.append(c + c)
            i = j + 1
            continue
        if c == "\n":
            line += 1
        code.append(c)
        i += 1
    return "".join(code), literals


def faults_in(rel, text):
    out = []
    code, literals = without_comments(text)
    for number, source_line in enumerate(code.split("\n"), start=1):
        for pattern, what in TRANSLATION:
            if pattern.search(source_line):
                out.append(f"{rel}:{number}: {what}")
    asserts = {n for n, l in enumerate(code.split("\n"), start=1) if "static_assert" in l}
    for number, literal in literals:
        if number in asserts or literal in FILE_CONTENTS:
            continue
        if PROSE.search(literal):
            out.append(f'{rel}:{number}: a sentence: "{literal}"')
    return out


def faults(root):
    out = []
    store = os.path.join(root, "store")
    for dirpath, _, files in os.walk(store):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp", ".inc")):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, root)
            with open(path, encoding="utf-8", errors="replace") as f:
                out.extend(faults_in(rel, f.read()))
    return sorted(out)


def self_test():
    planted = {
        "store/a.cpp": 'QString f() { return StoreText::tr("Cannot read %1").arg(p); }\n',
        "store/b.cpp": 'const char* t = QT_TR_NOOP("gone");\nQString g() { return tr("x"); }\n',
        "store/c.cpp": 'QString h() { return QStringLiteral("the file could not be read"); }\n',
        "store/d.h": "class D { Q_DECLARE_TR_FUNCTIONS(D) };\n",
        "store/e.cpp": 'QString k() { return QCoreApplication::translate("Store", "x"); }\n',
        # Clean: comments, a file's own line, short literals, a developer's assertion, names
        # that only contain the letters of tr.
        "store/clean.cpp": (
            "// Cannot read the file: this comment is prose, and no sentence.\n"
            "/* tr(\"not code\") StoreText */\n"
            'const QString a = QStringLiteral("Current Environment Data File = ");\n'
            'const QString b = QStringLiteral(".journal");\n'
            'static_assert(sizeof(int) == 4, "an int must be four bytes");\n'
            "int x = str(1) + attr(2) + m.tr_count;\n"
            'const QString c = QStringLiteral("yyyy-MM-dd HH:mm");\n'
        ),
    }
    with tempfile.TemporaryDirectory() as root:
        for rel, text in planted.items():
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                f.write(text)
        found = faults(root)
    expected = [
        "store/a.cpp:1: a tr() call",
        "store/a.cpp:1: the StoreText context",
        "store/b.cpp:1: a QT_TR_NOOP mark",
        "store/b.cpp:2: a tr() call",
        'store/c.cpp:1: a sentence: "the file could not be read"',
        "store/d.h:1: a translation context",
        "store/e.cpp:1: a translate() call",
    ]
    missing = [e for e in expected if e not in found]
    for e in missing:
        print("not found:", e)
    if missing or len(found) != len(expected):
        print("found:", found)
        return 1
    print("every planted fault found")
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    found = faults(sys.argv[1])
    for fault in found:
        print(fault)
    if found:
        print("store/ words sentences a user reads; the messages module words them from the data")
        return 1
    print("store/ composes no sentence")
    return 0


if __name__ == "__main__":
    sys.exit(main())
