#!/usr/bin/env python3
"""The layer check on small trees: each wrong include is found, right ones pass."""

import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import check_layers  # noqa: E402


def tree(files):
    """A source tree in a temporary folder, from {path: text}."""
    folder = tempfile.TemporaryDirectory()
    for path, text in files.items():
        (Path(folder.name) / path).parent.mkdir(parents=True, exist_ok=True)
        (Path(folder.name) / path).write_text(text)
    return folder


class LayerCheckTest(unittest.TestCase):
    def faults(self, files):
        with tree(files) as top:
            return check_layers.faults(Path(top))

    def test_downward_sideways_and_neighbour_includes_pass(self):
        self.assertEqual(self.faults({
            "player/Session.cpp": '#include "player/Session.h"\n#include "playback/Play.h"\n'
                                  '#include "core/Texts.h"\n#include <QString>\n',
            "playback/Play.h": '#include "engine/Api.h"\n',
            "settings/Config.cpp": '#include "playlist/Model.h"\n',
            "tests/ui/Test.cpp": '#include "Fixture.h"\n#include "engine/Api.h"\n',
        }), [])

    def test_each_broken_rule_is_named_with_its_place(self):
        cases = [
            ({"core/Texts.cpp": '\n#include "player/Session.h"\n'},
             "core/Texts.cpp:2: core includes player/Session.h: layer 1 includes layer 4"),
            ({"player/Copy.cpp": '#  include "engine/MidiFile.h"\n'},
             "player/Copy.cpp:1: player includes engine/MidiFile.h: only app, bench, playback, "
             "tests, tools include engine/"),
            ({"core/Texts.cpp": '#include "extra/Thing.h"\n'},
             "core/Texts.cpp:1: core includes extra/Thing.h: the folder extra/ is not in the "
             "layer table"),
            ({"extra/Thing.cpp": ""},
             "extra/Thing.cpp: the folder extra/ is not in the layer table"),
        ]
        for files, fault in cases:
            with self.subTest(fault=fault):
                self.assertEqual(self.faults(files), [fault])

    def test_a_cycle_within_a_layer_is_found_with_the_includes_that_make_it(self):
        found = self.faults({
            "settings/Config.cpp": '#include "playlist/Model.h"\n',
            "playlist/Model.cpp": '#include "desktop/Bus.h"\n',
            "desktop/Bus.cpp": '#include "settings/Config.h"\n',
        })
        self.assertEqual(len(found), 1, found)
        self.assertTrue(found[0].startswith("a cycle: desktop -> settings -> playlist -> desktop"),
                        found[0])
        for site in ("desktop/Bus.cpp:1", "settings/Config.cpp:1", "playlist/Model.cpp:1"):
            self.assertIn(site, found[0])

    def test_the_command_fails_on_a_fault_and_passes_a_clean_tree(self):
        with tree({"core/Texts.cpp": '#include "windows/Editor.h"\n'}) as top:
            self.assertEqual(check_layers.main(["check_layers.py", top]), 1)
        with tree({"windows/Editor.cpp": '#include "core/Texts.h"\n'}) as top:
            self.assertEqual(check_layers.main(["check_layers.py", top]), 0)


if __name__ == "__main__":
    unittest.main()
