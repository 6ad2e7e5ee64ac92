#!/usr/bin/env python3
"""The folder-level include graph of src/: which folder includes which.

Fails (exit 1) when the folders form a circle, when a folder includes one
that LAYERS does not place below it (or a folder LAYERS does not know), or
when a core file (model, net, platform but for its windowed files) includes a
widget folder, one of platform's windowed headers or a Qt Widgets header.
"""
import argparse
import glob
import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)

CORE = ["platform", "model", "net"]
TOOLKIT = ["platform", "uikit", "Common"]
SCREENS = ["account", "live", "search", "home"]

# What each folder may include, besides itself: the core and the toolkit side
# by side, then one tier after another, each over everything before it. The
# screens never include each other.
LAYERS = {
    "platform": [],
    "model": ["platform"],
    "net": ["platform", "model"],
    "uikit": ["platform"],
    # The screens' base holds the CMS client: the toolkit's top uses the core.
    "Common": ["platform", "uikit", "model", "net"],
}
_below = sorted(set(CORE + TOOLKIT))
for tier in [["multiscreen", "player"], ["screenkit"], SCREENS, ["app"], ["main"]]:
    for folder in tier:
        LAYERS[folder] = list(_below)
    _below += tier

# Folders of widgets, which no core file includes.
WIDGET_FOLDERS = {"uikit", "Common", "multiscreen", "player", "screenkit", "app"} | set(SCREENS)
# Qt Widgets' headers, by the installed module; these few where it is not found.
WIDGET_HEADERS = {"QApplication", "QWidget", "QLabel", "QPushButton", "QLineEdit", "QDialog",
                  "QMainWindow", "QLayout", "QStyle", "QScrollArea", "QAbstractButton"}
for _d in glob.glob("/usr/include/*/qt6/QtWidgets") + glob.glob("/usr/include/qt6/QtWidgets"):
    WIDGET_HEADERS |= {n for n in os.listdir(_d) if n.startswith("Q") and "." not in n}


def folder_of(path, src):
    rel = os.path.relpath(path, src)
    parts = rel.split(os.sep)
    return parts[0] if len(parts) > 1 else "main"


def platform_ui_files(src):
    """Base names of platform's windowed files: VEXO_PLATFORM_UI of src/CMakeLists.txt."""
    with open(os.path.join(src, "CMakeLists.txt"), encoding="utf-8") as f:
        m = re.search(r"set\(VEXO_PLATFORM_UI\s+([^)$]*)\)", f.read())
    return set(m.group(1).split()) if m else set()


def collect(src):
    """Folders, the edges folder -> {folder: [(file, include)]} of every quoted
    include between folders, and the widget includes of core files."""
    edges = defaultdict(lambda: defaultdict(list))
    folders = set()
    widget_includes = []
    platform_ui = platform_ui_files(src)
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src)
            here = folder_of(path, src)
            folders.add(here)
            core = here in ("model", "net") or (here == "platform" and name.split(".")[0] not in platform_ui)
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for target in INCLUDE.findall(text):
                first = target.split("/")[0]
                if core and (first in WIDGET_FOLDERS or first == "QtWidgets" or target in WIDGET_HEADERS
                             or (first == "platform" and target.split("/")[-1].split(".")[0] in platform_ui)):
                    widget_includes.append((rel, target))
                if "/" not in target or not os.path.isdir(os.path.join(src, first)):
                    continue
                if first != here:
                    edges[here][first].append((rel, target))
    return folders, edges, widget_includes


def cycles(folders, edges):
    """The strongly connected components of more than one folder (Tarjan)."""
    index, low, stack, on, out = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in edges.get(v, {}):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                out.append(sorted(comp))

    for v in sorted(folders):
        if v not in index:
            visit(v)
    return out


def problems(folders, edges, widget_includes):
    """Every breach, one line each."""
    out = ["circle: " + ", ".join(comp) for comp in cycles(folders, edges)]
    for folder in sorted(folders):
        if folder not in LAYERS:
            out.append(f"layer: {folder} has no place in the layers")
            continue
        for target, uses in sorted(edges.get(folder, {}).items()):
            if target not in LAYERS[folder]:
                file, include = uses[0]
                out.append(f"layer: {folder} -> {target} ({len(uses)}, first {file}: {include})")
    for file, include in widget_includes:
        out.append(f"widgets: {file} includes {include}")
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("src", nargs="?", default=os.path.join(os.path.dirname(__file__), "..", "..", "src"))
    parser.add_argument("--dot", action="store_true", help="print the graph in Graphviz's language")
    args = parser.parse_args()
    src = os.path.normpath(args.src)
    folders, edges, widget_includes = collect(src)
    if args.dot:
        print("digraph src {")
        for a in sorted(edges):
            for b in sorted(edges[a]):
                print(f'  "{a}" -> "{b}";')
        print("}")
        return 0
    for a in sorted(edges):
        print(f"{a} -> " + ", ".join(f"{b} ({len(edges[a][b])})" for b in sorted(edges[a])))
    found = problems(folders, edges, widget_includes)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
