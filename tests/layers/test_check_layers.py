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
                                  '#include "texts/Texts.h"\n#include <QString>\n'
                                  '#include <sys/stat.h>\n#include "Session.h"\n'
                                  '#include "Session.moc"\n#include <texts/Texts.h>\n',
            "player/Session.h": "",
            "playback/Play.h": '#include "engine/Api.h"\n',
            "settings/Config.cpp": '#include "playlist/Model.h"\n',
            "tests/ui/Test.cpp": '#include "Fixture.h"\n#include "engine/Api.h"\n',
        }), [])

    # The engine's interface as the fixtures below declare it.
    ENGINE = {"engine/EngineApi.h": "namespace tunelet {\nusing MusicTime = int;\n"
                                    "inline constexpr MusicTime kTicksPerQuarter = 768;\n"
                                    "class IEngineFactory;\nnamespace engine {\n"
                                    "inline constexpr int kLimit = 1;\n}\n}\n"}

    def test_engine_names_pass_where_the_engine_may_be_included_and_in_comments_and_texts(self):
        self.assertEqual(self.faults({
            **self.ENGINE,
            "playback/Play.h": "using PlaybackEngine = IEngineFactory;\nMusicTime at;\n",
            "tests/unit/Test.cpp": "MusicTime t = kTicksPerQuarter * engine::kLimit;\n",
            "player/Session.cpp": '// the MusicTime of the engine::kLimit\n/* IEngineFactory\n'
                                  ' */ const char* t = "MusicTime";\nint n = 10\'000;\n'
                                  "char c = '\\'';\nMusicTimes PlaybackEngine engine_::x;\n",
        }), [])

    def test_each_broken_rule_is_named_with_its_place(self):
        cases = [
            ({"texts/Texts.cpp": '\n#include "player/Session.h"\n'},
             "texts/Texts.cpp:2: texts includes player/Session.h: layer 1 includes layer 4"),
            ({"player/Copy.cpp": '#  include "engine/MidiFile.h"\n'},
             "player/Copy.cpp:1: player includes engine/MidiFile.h: only app, bench, playback, "
             "tests, tools include engine/"),
            ({"texts/Texts.cpp": '#include "extra/Thing.h"\n'},
             "texts/Texts.cpp:1: texts includes extra/Thing.h: the folder extra/ is not in the "
             "layer table"),
            ({"extra/Thing.cpp": ""},
             "extra/Thing.cpp: the folder extra/ is not in the layer table"),
            ({"files/Paths.cpp": '#include <player/Session.h>\n', "player/Session.h": ""},
             "files/Paths.cpp:1: files includes player/Session.h: layer 0 includes layer 4"),
            ({"player/Copy.cpp": '#include <engine/MidiFile.h>\n', "engine/MidiFile.h": ""},
             "player/Copy.cpp:1: player includes engine/MidiFile.h: only app, bench, playback, "
             "tests, tools include engine/"),
            ({"texts/Texts.cpp": '#include "Session.h"\n', "player/Session.h": ""},
             "texts/Texts.cpp:1: texts includes Session.h: names no folder, and the file is not "
             "beside it but player/Session.h"),
            ({"texts/Texts.cpp": '#include "Session.h"\n', "texts/Session.h": "",
              "texts/sub/Other.cpp": '#include "Session.h"\n'},
             "texts/sub/Other.cpp:1: texts includes Session.h: names no folder, and the file is "
             "not beside it but texts/Session.h"),
            ({**self.ENGINE, "player/Session.cpp": "\nvoid seek(MusicTime at);\n"},
             "player/Session.cpp:2: player names the engine's MusicTime: only app, bench, "
             "playback, tests, tools see the engine's types"),
            ({**self.ENGINE, "windows/Info.h": "class Info { IEngineFactory& e; };\n"},
             "windows/Info.h:1: windows names the engine's IEngineFactory: only app, bench, "
             "playback, tests, tools see the engine's types"),
            ({**self.ENGINE, "player/Copy.cpp": "auto most = engine::kLimit;\n"},
             "player/Copy.cpp:1: player names the engine's engine::kLimit: only app, bench, "
             "playback, tests, tools see the engine's types"),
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
        with tree({"texts/Texts.cpp": '#include "windows/Editor.h"\n'}) as top:
            self.assertEqual(check_layers.main(["check_layers.py", top]), 1)
        with tree({"windows/Editor.cpp": '#include "texts/Texts.h"\n'}) as top:
            self.assertEqual(check_layers.main(["check_layers.py", top]), 0)


if __name__ == "__main__":
    unittest.main()
