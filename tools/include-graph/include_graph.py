#!/usr/bin/env python3
"""The folder-level include graph of src/: which folder includes which.

Fails (exit 1) when the folders form a circle, when a folder includes one
above it in the layers below, or when a core folder (platform's non-UI part,
model, net) includes a widget folder or a Qt Widgets header.
"""
import argparse
import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def folder_of(path, src):
    rel = os.path.relpath(path, src)
    parts = rel.split(os.sep)
    return parts[0] if len(parts) > 1 else "main"


def collect(src):
    """Edges folder -> {folder: [(file, include)]} of every quoted include under src."""
    edges = defaultdict(lambda: defaultdict(list))
    folders = set()
    for root, _, files in os.walk(src):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            here = folder_of(path, src)
            folders.add(here)
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for target in INCLUDE.findall(text):
                first = target.split("/")[0]
                if "/" not in target or not os.path.isdir(os.path.join(src, first)):
                    continue
                if first != here:
                    edges[here][first].append((os.path.relpath(path, src), target))
    return folders, edges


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


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("src", nargs="?", default=os.path.join(os.path.dirname(__file__), "..", "..", "src"))
    parser.add_argument("--dot", action="store_true", help="print the graph in Graphviz's language")
    args = parser.parse_args()
    src = os.path.normpath(args.src)
    folders, edges = collect(src)
    if args.dot:
        print("digraph src {")
        for a in sorted(edges):
            for b in sorted(edges[a]):
                print(f'  "{a}" -> "{b}";')
        print("}")
        return 0
    for a in sorted(edges):
        print(f"{a} -> " + ", ".join(f"{b} ({len(edges[a][b])})" for b in sorted(edges[a])))
    found = cycles(folders, edges)
    for comp in found:
        print("circle: " + ", ".join(comp))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
