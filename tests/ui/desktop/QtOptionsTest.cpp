// The options Tunelet hands to Qt against those Qt really takes: each candidate is given to a
// real QApplication on the xcb platform, where the window system's options are taken too, and
// Qt must remove from argv exactly what the program's arguments count as Qt's. A Qt release that
// takes an option more or one less fails here.

#include "desktop/ProgramArguments.h"
#include "tests/support/PrivateDisplay.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tunelet {
namespace {

using Words = std::vector<std::string>;

std::vector<char*> Argv(Words& words) {
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    return argv;
}

// Whether the program's arguments give all of `option` to Qt and nothing else.
bool CountedAsQts(const Words& option) {
    Words words{"tunelet"};
    words.insert(words.end(), option.begin(), option.end());
    words.emplace_back("song.mid");
    std::vector<char*> argv = Argv(words);
    ProgramArguments arguments(static_cast<int>(words.size()), argv.data());
    return arguments.qtArgc() == static_cast<int>(option.size()) + 1;
}

// Whether a QApplication removes all of `option` from its arguments.
bool TakenByQt(const Words& option) {
    Words words{"tunelet"};
    words.insert(words.end(), option.begin(), option.end());
    std::vector<char*> argv = Argv(words);
    int argc = static_cast<int>(words.size());
    const QApplication application(argc, argv.data());
    return argc == 1;
}

TEST(QtOptions, ThoseCountedAsQtsAreExactlyThoseQtTakes) {
    const testing::PrivateDisplay display;
    ASSERT_FALSE(display.name().isEmpty()) << "no Xvfb";
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", display.name());
    const std::string here = display.name().toStdString();
    const Words candidates[] = {
        // Qt's own, and the xcb platform's.
        {"-platform", "xcb"},
        {"-platformpluginpath", "/nonexistent"},
        {"-platformtheme", "none"},
        {"-plugin", "none"},
        {"-qwindowgeometry", "100x100+0+0"},
        {"-qwindowicon", "none"},
        {"-qwindowtitle", "title"},
        {"-session", "none"},
        {"-style", "fusion"},
        {"-style=fusion"},
        {"--style", "fusion"},
        {"-stylesheet", "/nonexistent.qss"},
        {"-stylesheet=/nonexistent.qss"},
        {"-qmljsdebugger", "port:3768"},
        {"-qmljsdebugger=port:3768"},
        {"-display", here},
        {"--display", here},
        {"-geometry", "100x100+0+0"},
        {"-title", "title"},
        {"-icon", "none"},
        {"-name", "tunelet"},
        {"-visual", "0x21"},
        {"-reverse"},
        {"--reverse"},
        {"-widgetcount"},
        {"-testability"},
        {"-qdevel"},
        {"-nograb"},
        {"-dograb"},
        // Options of other toolkits and of Qt's past, and Qt's names written another way.
        {"-sync"},
        {"-fn", "fixed"},
        {"-font", "fixed"},
        {"-bg", "white"},
        {"-fg", "black"},
        {"-btn", "grey"},
        {"-im", "none"},
        {"-inputstyle", "none"},
        {"-cmap"},
        {"-ncols", "8"},
        {"-graphicssystem", "raster"},
        {"-platform=xcb"},
        {"-display=" + here},
        {"-reverse=1"},
        {"-nocrashhandler"},
        {"-qwindowtitle=title"},
        {"---style", "fusion"},
    };
    for (const Words& option : candidates) {
        EXPECT_EQ(CountedAsQts(option), TakenByQt(option)) << option.front();
    }
}

} // namespace
} // namespace tunelet
