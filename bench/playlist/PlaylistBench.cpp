// Loading and sorting a 100,000-line playlist in the editor, and the realignment on its own
// against the exchanges it stands for.
#include "playlist/PlaylistFile.h"
#include "playlist/PlaylistSort.h"
#include "tests/unit/playlist/ReferenceRealign.h"
#include "texts/ShortName.h"
#include "widgets/QtMessageBoxPresenter.h"
#include "windows/PlaylistEditor.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

namespace tunelet {
namespace {

constexpr int kLines = 100'000;

enum class Names { Distinct, Albums, OneName, HalfOneName };

// Distinct: every file its own name. Albums: 1,000 folders of the same 100 track names.
// OneName: every path ends in the same name, the exchanges' worst case. HalfOneName: the first
// half all one name that sorts after every name of the second half, so each step moves one of
// that half's entries behind all the others.
QStringList Paths(int count, Names names) {
    std::mt19937 random(7);
    const QStringList words = {"Moon",    "sonata", "Dance", "of",    "the",   "Hours",  "Калинка",
                               "prelude", "Fugue",  "waltz", "Rondo", "march", "Ноктюрн"};
    const auto word = [&] { return words[int(random() % words.size())]; };
    QStringList paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString folder = QStringLiteral("/home/user/Music/%1 %2/").arg(word()).arg(i / 100);
        QString name;
        switch (names) {
        case Names::Distinct:
            name = QStringLiteral("%1 %2 %3.mid").arg(word(), word()).arg(random() % 1'000'000);
            break;
        case Names::Albums:
            name = QStringLiteral("%1 Track.mid").arg(i % 100, 2, 10, QLatin1Char('0'));
            break;
        case Names::OneName:
            name = QStringLiteral("song.mid");
            break;
        case Names::HalfOneName:
            name = i < count / 2 ? QStringLiteral("zz.mid") : QStringLiteral("a %1.mid").arg(i);
            break;
        }
        paths.append(folder + name);
    }
    return paths;
}

QStringList ShortNames(const QStringList& paths) {
    QStringList names;
    names.reserve(paths.size());
    for (const QString& path : paths) {
        names.append(ShortName(path));
    }
    return names;
}

// An editor whose boxes would be shown by Qt.
struct Editor {
    InterfaceTexts texts;
    QtMessageBoxPresenter presenter;
    MessageBoxes messages{presenter, texts};
    PlaylistEditor editor{texts, messages};
};

// Arg 0: the C locale; 1: en_US, collated by ICU.
void SetLocale(const benchmark::State& state) {
    QLocale::setDefault(state.range(0) == 0 ? QLocale::c() : QLocale(QStringLiteral("en_US")));
}

// The load handler's work after its dialog: read and parse the file, fill the list.
void BM_LoadIntoEditor(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.m3u"));
    WritePlaylistFile(path, Paths(kLines, Names::Distinct));
    Editor fixture;
    PlaylistEditor& editor = fixture.editor;
    editor.show();
    for (auto _ : state) {
        editor.entries().setPaths({});
        editor.entries().setPaths(ReadPlaylistFile(path).paths);
        QCoreApplication::processEvents();
    }
    state.counters["bytes"] = double(QFile(path).size());
}
BENCHMARK(BM_LoadIntoEditor)->Unit(benchmark::kMillisecond);

void BM_ParsePlaylist(benchmark::State& state) {
    const QByteArray bytes = SerializePlaylist(Paths(kLines, Names::Distinct));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParsePlaylist(bytes, "/m"));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ParsePlaylist)->Unit(benchmark::kMillisecond);

// The sort handler itself: sort the lines, refill the list, realign, restore the selection.
void BM_SortInEditor(benchmark::State& state) {
    SetLocale(state);
    const QStringList paths = Paths(kLines, Names(state.range(1)));
    Editor fixture;
    PlaylistEditor& editor = fixture.editor;
    editor.show();
    for (auto _ : state) {
        state.PauseTiming();
        editor.entries().setPaths(paths);
        editor.selectRow(10);
        state.ResumeTiming();
        editor.sortEntries();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_SortInEditor)
    ->ArgsProduct({{0, 1}, {int(Names::Distinct), int(Names::Albums), int(Names::OneName)}})
    ->ArgNames({"icu", "names"})
    ->Unit(benchmark::kMillisecond);

void BM_SortShortNames(benchmark::State& state) {
    SetLocale(state);
    const QStringList lines = ShortNames(Paths(kLines, Names::Distinct));
    for (auto _ : state) {
        benchmark::DoNotOptimize(SortShortNames(lines));
    }
}
BENCHMARK(BM_SortShortNames)->Arg(0)->Arg(1)->ArgName("icu")->Unit(benchmark::kMillisecond);

template <void (*Realign)(const QStringList&, QStringList&)>
void BM_Realign(benchmark::State& state) {
    QLocale::setDefault(QLocale::c());
    const QStringList paths = Paths(int(state.range(0)), Names(state.range(1)));
    const QStringList sorted = SortShortNames(ShortNames(paths));
    for (auto _ : state) {
        QStringList fullNames = paths;
        Realign(sorted, fullNames);
        benchmark::DoNotOptimize(fullNames);
    }
}
BENCHMARK(BM_Realign<RealignFullNames>)
    ->ArgsProduct({{kLines},
                   {int(Names::Distinct), int(Names::Albums), int(Names::OneName),
                    int(Names::HalfOneName)}})
    ->ArgNames({"lines", "names"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Realign<testing::RealignByExchanges>)
    ->ArgsProduct({{1'000, 4'000}, {int(Names::Distinct), int(Names::OneName)}})
    ->ArgNames({"lines", "names"})
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tunelet

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The editor reads its settings at creation; keep it off the user's own file.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
