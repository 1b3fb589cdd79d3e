#!/usr/bin/env python3
"""The include graph of the program's layers, a header and its source counted as one unit.

Fails on an include circle between units, on an include from a lower layer into a higher one
(store/, commands/, ui/, app/, bottom up) and on a window that includes another window's header.
`--self-test` runs the same checks over a small tree planted with each fault and fails unless
every one is found.
"""

import os
import re
import sys
import tempfile

LAYERS = ["store", "commands", "ui", "app"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
WINDOW = re.compile(r"class\s+\w+\s*(?:final\s*)?:\s*public\s+Q(?:Widget|Dialog|MainWindow)\b")


def unit_of(path):
    return os.path.splitext(path)[0]


def read_graph(root):
    edges = {}  # unit -> {unit included: first file that includes it}
    windows = set()
    for layer in LAYERS:
        for folder, _, names in os.walk(os.path.join(root, layer)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                full = os.path.join(folder, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                with open(full, encoding="utf-8") as f:
                    text = f.read()
                unit = unit_of(rel)
                edges.setdefault(unit, {})
                if name.endswith(".h") and WINDOW.search(text):
                    windows.add(unit)
                for target in INCLUDE.findall(text):
                    if target.split("/")[0] not in LAYERS:
                        continue  # the tests' own fixtures, generated files
                    other = unit_of(target)
                    if other != unit:
                        edges[unit].setdefault(other, rel)
    return edges, windows


def circles(edges):
    """The strongly connected components of more than one unit (Tarjan's algorithm)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in edges.get(v, {}):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in sorted(edges):
        if v not in index:
            visit(v)
    return found


def faults(root):
    edges, windows = read_graph(root)
    out = []
    for unit, targets in sorted(edges.items()):
        rank = LAYERS.index(unit.split("/")[0])
        for other, by in sorted(targets.items()):
            if LAYERS.index(other.split("/")[0]) > rank:
                out.append(f"upward include: {by} includes {other}")
            if unit in windows and other in windows:
                out.append(f"window includes a window: {by} includes {other}.h")
    for component in circles(edges):
        out.append("include circle: " + ", ".join(component))
    return out


def self_test():
    planted = {
        "store/a.h": '#include "commands/b.h"\n',
        "commands/b.h": "",
        "ui/x/one.h": "class One : public QWidget {};\n",
        "ui/x/one.cpp": '#include "ui/x/one.h"\n#include "ui/y/two.h"\n',
        "ui/y/two.h": "class Two : public QDialog {};\n",
        "ui/c/p.h": "",
        "ui/c/p.cpp": '#include "ui/c/q.h"\n',
        "ui/c/q.cpp": '#include "ui/c/p.h"\n',
        "ui/c/q.h": "",
    }
    with tempfile.TemporaryDirectory() as root:
        for rel, text in planted.items():
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                f.write(text)
        found = faults(root)
    expected = [
        "upward include: store/a.h includes commands/b",
        "window includes a window: ui/x/one.cpp includes ui/y/two.h",
        "include circle: ui/c/p, ui/c/q",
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
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
