/*
 * Checks the sorting of short names without regard to case, and the reordering of the full paths
 * that has to follow it. The usual sequence is to derive short names from the paths, sort them,
 * then let RealignFullNames rearrange the paths in place to match the sorted lines. Where several
 * paths share a short name, the lines alone do not decide their order, so fixed cases and a slower
 * reference procedure pin it down. The reference and the function under test get separate copies
 * of the same list.
 */
#include "playlist/PlaylistSort.h"

#include "tests/support/QtPrinters.h"
#include "tests/unit/playlist/ReferenceRealign.h"
#include "texts/ShortName.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <random>

namespace tunelet {
namespace {

// Keeps the rows aligned: name i belongs to path i, which the realignment takes as its starting
// point.
QStringList ShortNames(const QStringList& paths) {
    QStringList names;
    for (const QString& path : paths) {
        names.append(ShortName(path));
    }
    return names;
}

// Runs each case in the C locale and in two real ones.
class SortInLocale : public ::testing::TestWithParam<const char*> {
protected:
    // SortShortNames takes no locale argument, so the default one is changed. That setting holds
    // for the whole process, and TearDown puts the system locale back for the tests that follow.
    void SetUp() override { QLocale::setDefault(QLocale(QString::fromLatin1(GetParam()))); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

// Comparing plain character codes would fail here: capitals come before small letters, so Zed
// would precede apple, and both capitalized Russian names would precede the one in small letters.
TEST_P(SortInLocale, IgnoresLetterCase) {
    EXPECT_EQ(SortShortNames({"b.mid", "A.mid", "c.mid"}),
              (QStringList{"A.mid", "b.mid", "c.mid"}));
    EXPECT_EQ(SortShortNames({"Zed.mid", "apple.mid", "Mango.mid", "banana.mid"}),
              (QStringList{"apple.mid", "banana.mid", "Mango.mid", "Zed.mid"}));
    EXPECT_EQ(SortShortNames({QStringLiteral("Яблоко.mid"), QStringLiteral("абрикос.mid"),
                              QStringLiteral("Банан.mid")}),
              (QStringList{QStringLiteral("абрикос.mid"), QStringLiteral("Банан.mid"),
                           QStringLiteral("Яблоко.mid")}));
}

// The same pair is given in both orders and has to keep the given one, so the sort must be stable
// and may not use case to break a tie.
TEST_P(SortInLocale, KeepsTheOrderOfLinesEqualButForCase) {
    EXPECT_EQ(SortShortNames({"b", "a.mid", "A.mid"}), (QStringList{"a.mid", "A.mid", "b"}));
    EXPECT_EQ(SortShortNames({"b", "A.mid", "a.mid"}), (QStringList{"A.mid", "a.mid", "b"}));
}

INSTANTIATE_TEST_SUITE_P(Locales, SortInLocale, ::testing::Values("C", "en_US", "ru_RU"));

struct RealignCase {
    const char* name;
    QStringList fullNames;
    QStringList expected;
};

void PrintTo(const RealignCase& c, std::ostream* os) {
    *os << c.name;
}

class RealignTest : public ::testing::TestWithParam<RealignCase> {};

TEST_P(RealignTest, FollowsTheSortedLines) {
    QStringList fullNames = GetParam().fullNames;
    const QStringList sorted = SortShortNames(ShortNames(fullNames));
    RealignFullNames(sorted, fullNames);
    EXPECT_EQ(fullNames, GetParam().expected);
    // The rule that matters to the list as a whole: after realignment, the short name of path i is
    // line i.
    EXPECT_EQ(ShortNames(fullNames), sorted);
}

// Paths with the same short name follow neither a stable order nor a simple reversal. Three songs
// in a row come out reversed, yet /1/x.mid stays ahead of /2/x.mid when other names lie between
// them. A change that makes the realignment stable would break the second case.
INSTANTIATE_TEST_SUITE_P(
    Cases, RealignTest,
    ::testing::Values(RealignCase{"paths_follow_their_names",
                                  {"/x/b.mid", "/y/A.mid", "/z/c.mid"},
                                  {"/y/A.mid", "/x/b.mid", "/z/c.mid"}},
                      RealignCase{"one_short_name_comes_out_reversed",
                                  {"/a/song.mid", "/b/song.mid", "/c/song.mid"},
                                  {"/c/song.mid", "/b/song.mid", "/a/song.mid"}},
                      RealignCase{"two_equal_names_among_others",
                                  {"/1/x.mid", "/a/b.mid", "/2/x.mid", "/c/a.mid"},
                                  {"/c/a.mid", "/a/b.mid", "/1/x.mid", "/2/x.mid"}},
                      RealignCase{"names_without_a_folder", {"b", "a"}, {"a", "b"}},
                      RealignCase{"empty", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Random lists with many shared names, realigned to their sorted lines and to arbitrary
// reorderings of them: the fast realignment must give exactly what the exchanges give.
TEST(RealignFullNames, MatchesTheExchangesOnRandomLists) {
    // A fixed seed repeats the same lists on each run, so a failing round can be reproduced.
    std::mt19937 random(20261222);
    const QStringList names = {"a.mid", "A.mid", "b.mid", "c.kar", "", "d.rmi"};
    for (int round = 0; round < 3000; ++round) {
        // The first 2900 rounds have at most 12 rows, where small and empty lists are common; the
        // last 100 go up to 300.
        const int count = std::uniform_int_distribution<int>(0, round < 2900 ? 12 : 300)(random);
        // Fewer distinct names mean more ties; with 1, the whole list shares a single short name.
        const int distinct = std::uniform_int_distribution<int>(1, int(names.size()))(random);
        QStringList fullNames;
        for (int i = 0; i < count; ++i) {
            const QString name = names[std::uniform_int_distribution<int>(0, distinct - 1)(random)];
            // The row number as folder makes each path unique, so two paths with the same short
            // name that trade places are noticed.
            fullNames.append(QStringLiteral("/%1/").arg(i) + name);
        }
        QStringList lines = ShortNames(fullNames);
        // Even rounds use sorted lines, odd ones an arbitrary order, since the realignment must
        // not assume that its lines are sorted.
        if (round % 2 == 0) {
            lines = SortShortNames(lines);
        } else {
            std::shuffle(lines.begin(), lines.end(), random);
        }
        QStringList expected = fullNames;
        // Works in place, hence the copy; the original list is still needed for the second run.
        testing::RealignByExchanges(lines, expected);
        QStringList actual = fullNames;
        RealignFullNames(lines, actual);
        ASSERT_EQ(actual, expected)
            << "round " << round << " lines " << ::testing::PrintToString(lines);
    }
}

// One name over the first half that sorts after all the others: every step moves one of its
// entries behind the rest.
TEST(RealignFullNames, MatchesTheExchangesWhenOneNameFillsHalfTheList) {
    QStringList fullNames;
    // The first 750 rows share zz.mid in different folders, the rest cycle through seven names
    // from a 0.mid to a 6.mid. Sorting puts the second half first, so the zz.mid rows have to end
    // up from row 750 on.
    for (int i = 0; i < 1500; ++i) {
        fullNames.append(i < 750 ? QStringLiteral("/%1/zz.mid").arg(i)
                                 : QStringLiteral("/x/a %1.mid").arg(i % 7));
    }
    const QStringList lines = SortShortNames(ShortNames(fullNames));
    QStringList expected = fullNames;
    testing::RealignByExchanges(lines, expected);
    RealignFullNames(lines, fullNames);
    EXPECT_EQ(fullNames, expected);
}

} // namespace
} // namespace tunelet
