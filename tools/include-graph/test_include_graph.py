#!/usr/bin/env python3
"""The include-graph check on small trees: what it lets through and what it refuses."""
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import include_graph  # noqa: E402

CMAKE = "set(VEXO_PLATFORM_UI ApplicationState)\n"
# A tree that keeps every rule: each case below adds one file to it.
CLEAN = {
    "platform/Clock.h": '#include <QTimer>\n',
    "platform/ApplicationState.h": '#include <QWidget>\n',
    "model/Item.h": '#include "platform/Clock.h"\n',
    "net/Client.cpp": '#include "model/Item.h"\n#include <QImage>\n',
    "uikit/View.h": '#include "platform/ApplicationState.h"\n#include <QWidget>\n',
    "Common/Base.h": '#include "uikit/View.h"\n',
    "player/Player.h": '#include "Common/Base.h"\n#include "net/Client.h"\n',
    "screenkit/Cell.h": '#include "player/Player.h"\n',
    "live/Live.h": '#include "screenkit/Cell.h"\n',
    "account/Account.h": '#include "screenkit/Cell.h"\n',
    "app/App.h": '#include "live/Live.h"\n#include "account/Account.h"\n',
    "main.cpp": '#include "app/App.h"\n',
}
CASES = [
    ("a circle", {"uikit/Back.h": '#include "Common/Base.h"\n'}, "circle: Common, uikit"),
    ("a screen includes another", {"live/Login.cpp": '#include "account/Account.h"\n'}, "layer: live -> account"),
    ("a screen includes app", {"live/Settings.cpp": '#include "app/App.h"\n'}, "layer: live -> app"),
    ("the toolkit includes the core", {"uikit/Item.cpp": '#include "model/Item.h"\n'}, "layer: uikit -> model"),
    ("a folder without a layer", {"extra/X.h": '#include "platform/Clock.h"\n'}, "layer: extra has no place"),
    ("model includes a widget folder", {"model/Safe.cpp": '#include "Common/Base.h"\n'},
     "widgets: model/Safe.cpp includes Common/Base.h"),
    ("net includes a Qt Widgets header", {"net/Picture.cpp": '#include <QLabel>\n'},
     "widgets: net/Picture.cpp includes QLabel"),
    ("the core platform includes Qt Widgets", {"platform/Http.cpp": '#include <QtWidgets/QWidget>\n'},
     "widgets: platform/Http.cpp includes QtWidgets/QWidget"),
    ("model includes platform's windowed part", {"model/Active.cpp": '#include "platform/ApplicationState.h"\n'},
     "widgets: model/Active.cpp includes platform/ApplicationState.h"),
]


def check(files):
    with tempfile.TemporaryDirectory() as src:
        for rel, text in {"CMakeLists.txt": CMAKE, **files}.items():
            os.makedirs(os.path.dirname(os.path.join(src, rel)), exist_ok=True)
            with open(os.path.join(src, rel), "w", encoding="utf-8") as f:
                f.write(text)
        return include_graph.problems(*include_graph.collect(src))


class IncludeGraphTest(unittest.TestCase):
    def test_the_layered_tree_passes(self):
        self.assertEqual(check(CLEAN), [])

    def test_each_breach_is_reported(self):
        for name, extra, expected in CASES:
            with self.subTest(name):
                found = check({**CLEAN, **extra})
                self.assertTrue(any(line.startswith(expected) for line in found), found)


if __name__ == "__main__":
    unittest.main()
