// The SoundFont change over readers of the test's own: the answer comes from the event loop,
// a change asked for while one is read follows it, and the end never waits on a reader.

#include "player/SoundFontChange.h"

#include "tests/support/QtPrinters.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace tunelet::testing {
namespace {

constexpr int kWaitMs = 5000;

// Holds its readers until opened, as a SoundFont on a stuck share or a FIFO would; after a few
// seconds it lets them go anyway, so a change that waits for them fails instead of hanging.
class Gate {
public:
    MidiPlayback::SoundFontReader reader() {
        return [this](const QString& path) {
            std::unique_lock lock(mutex_);
            ++waiting_;
            changed_.notify_all();
            changed_.wait_for(lock, std::chrono::milliseconds(kWaitMs), [this] { return open_; });
            --waiting_;
            readOn_ = QThread::currentThread();
            changed_.notify_all();
            return SoundFontRead{nullptr, path + QStringLiteral(" read")};
        };
    }
    void waitForReader() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return waiting_ > 0; });
    }
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void waitUntilNoneWaits() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return waiting_ == 0; });
    }
    bool readerWaits() {
        const std::lock_guard lock(mutex_);
        return waiting_ > 0;
    }
    QThread* readOn() {
        const std::lock_guard lock(mutex_);
        return readOn_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;
    bool open_ = false;
    QThread* readOn_ = nullptr;
};

TEST(SoundFontChange, TheAnswerComesFromTheLoopAndTheLastOneAskedMeanwhileFollows) {
    Gate gate;
    SoundFontChange change;
    QStringList answers;
    QObject::connect(&change, &SoundFontChange::readFinished,
                     [&answers](const QString& path, const SoundFontRead& read) {
                         EXPECT_EQ(QThread::currentThread(), qApp->thread());
                         answers << path + QStringLiteral(": ") + read.problem;
                     });

    change.request(QStringLiteral("a.sf2"), gate.reader());
    gate.waitForReader();
    change.request(QStringLiteral("b.sf2"), gate.reader());
    change.request(QStringLiteral("c.sf2"), gate.reader());
    EXPECT_TRUE(change.reading());
    gate.open();

    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 2; }, kWaitMs)) << answers.size();
    EXPECT_EQ(answers, (QStringList{"a.sf2: a.sf2 read", "c.sf2: c.sf2 read"}));
    EXPECT_NE(gate.readOn(), qApp->thread()) << "read on a thread of its own";
    EXPECT_FALSE(change.reading());
}

// A reader that never returns can't hold the end: the change ends at once, and a reader that
// returns after it answers no one.
TEST(SoundFontChange, TheEndDoesNotWaitForAReaderThatBlocks) {
    Gate gate;
    int answers = 0;
    {
        SoundFontChange change;
        QObject::connect(&change, &SoundFontChange::readFinished, [&answers] { ++answers; });
        change.request(QStringLiteral("fifo.sf2"), gate.reader());
        gate.waitForReader();
    }
    EXPECT_TRUE(gate.readerWaits()) << "the change ended before its reader";

    gate.open();
    gate.waitUntilNoneWaits();
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 0);
}

} // namespace
} // namespace tunelet::testing
