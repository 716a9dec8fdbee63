// WriteAll through partial and interrupted writes, and the descriptor's one owner.

#include "files/FileDescriptor.h"
#include "files/WriteAll.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TemporaryFolder.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace tunelet {
namespace {

// Asks about the number alone: if it were closed and given to another file, it would count as open
// again.
bool IsOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

// The values repeat only after 251 bytes, which fits no power-of-two block: a shift by 512 is a
// shift by 10 in the pattern (512 % 251), so lost or swapped blocks show.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i * 7 % 251);
    }
    return bytes;
}

// A timer signal every 100 µs, with no restart, so blocking writes keep being cut short.
class Interruptions {
public:
    Interruptions() {
        struct sigaction action {};
        // The handler does nothing but must be there, because SIGALRM's default action ends the
        // process.
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGALRM, &action, &saved_);
        const itimerval every{{0, 100}, {0, 100}};
        ::setitimer(ITIMER_REAL, &every, nullptr);
    }
    ~Interruptions() {
        // The timer stops before the old handler returns; in the other order a late signal could
        // meet the default action.
        const itimerval off{};
        ::setitimer(ITIMER_REAL, &off, nullptr);
        ::sigaction(SIGALRM, &saved_, nullptr);
    }
    Interruptions(const Interruptions&) = delete;
    Interruptions& operator=(const Interruptions&) = delete;

private:
    struct sigaction saved_ {};
};

TEST(WriteAll, EveryByteArrivesInOrderThroughAPipeThatTakesALittleAtATime) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    FileDescriptor reading(ends[0]);
    FileDescriptor writing(ends[1]);
    // 4 MiB is far more than a pipe holds by default, so the writer has to block and wait for the
    // reader many times.
    const std::string bytes = Pattern(4 * 1024 * 1024);
    std::string received;
    std::thread reader([&] {
        char block[512];
        ssize_t got = 0;
        // Only 0, the end of the stream, ends the loop. The signal may also interrupt this
        // thread's read, and a negative result is simply tried again.
        while ((got = ::read(reading.get(), block, sizeof block)) != 0) {
            if (got > 0) {
                received.append(block, static_cast<std::size_t>(got));
            }
        }
    });
    {
        const Interruptions interruptions;
        EXPECT_TRUE(WriteAll(writing.get(), bytes.data(), bytes.size())) << errno;
    }
    // Closing the last writing end gives the reader its end of stream, so it must come before the
    // join, which would otherwise wait forever.
    EXPECT_EQ(writing.close(), 0);
    reader.join();
    EXPECT_TRUE(received == bytes) << received.size() << " of " << bytes.size() << " bytes";
}

TEST(WriteAll, AWriteThatStopsShortFailsWithItsReason) {
    testing::TemporaryFolder folder;
    const FileDescriptor file(
        ::open((folder / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(file.valid());
    const std::string bytes = Pattern(1000);
    {
        const testing::FileSizeLimit limit(100);
        // Cleared so that the EFBIG below can only come from this call.
        errno = 0;
        EXPECT_FALSE(WriteAll(file.get(), bytes.data(), bytes.size()));
        EXPECT_EQ(errno, EFBIG);
    }
    EXPECT_EQ(testing::ReadText(folder / "out"), bytes.substr(0, 100));
    EXPECT_TRUE(WriteAll(file.get(), bytes.data(), 0));
}

TEST(FileDescriptorOwner, ClosesWhatItHoldsOnceWhereverTheOwnershipGoes) {
    const int first = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int second = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    {
        FileDescriptor owner(first);
        FileDescriptor moved(std::move(owner));
        EXPECT_FALSE(owner.valid());
        EXPECT_EQ(moved.get(), first);

        FileDescriptor other(second);
        other = std::move(moved); // closes second, holds first
        EXPECT_FALSE(IsOpen(second));
        EXPECT_TRUE(IsOpen(first));
        auto& self = other;
        // Moving an owner onto itself must neither close the descriptor nor lose it.
        other = std::move(self);
        EXPECT_TRUE(IsOpen(first));
    }
    EXPECT_FALSE(IsOpen(first));
}

TEST(FileDescriptorOwner, ReleaseHandsItOverAndCloseAnswersWhatTheCloseSaid) {
    FileDescriptor owner(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const int fd = owner.release();
    EXPECT_FALSE(owner.valid());
    EXPECT_TRUE(IsOpen(fd));
    EXPECT_EQ(owner.close(), 0); // nothing held

    owner.reset(fd);
    EXPECT_EQ(owner.close(), 0);
    EXPECT_FALSE(owner.valid());
    EXPECT_FALSE(IsOpen(fd));

    // A descriptor someone closed behind the owner's back: the close says so.
    FileDescriptor stale(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    ::close(stale.get());
    // The close answers with the error number itself, not -1. The owner lets go of the number even
    // so, and its destructor does not close it again.
    EXPECT_EQ(stale.close(), EBADF);
    EXPECT_FALSE(stale.valid());
}

} // namespace
} // namespace tunelet
