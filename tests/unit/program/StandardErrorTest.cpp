// Every layer's messages on standard error begin with the command's name, one line each.

#include "program/StandardError.h"

#include <QTemporaryDir>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace tunelet {
namespace {

// What the calls wrote to standard error, which is a file meanwhile.
template <typename Calls> std::string StandardErrorOf(Calls calls) {
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("stderr")).toStdString();
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const int saved = ::dup(STDERR_FILENO);
    EXPECT_TRUE(file >= 0 && saved >= 0);
    ::dup2(file, STDERR_FILENO);
    calls();
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(file);
    std::ifstream written(path);
    std::ostringstream bytes;
    bytes << written.rdbuf();
    return bytes.str();
}

TEST(StandardErrorTest, EachMessageIsTheNameAndOneLineItsDetailAsItIs) {
    EXPECT_EQ(StandardErrorOf([] {
                  SayOnStandardError("the sound server is back");
                  SayOnStandardError("no SoundFont could be loaded\nSoundFont /a.sf2: not found\n");
                  SayOnStandardError("");
              }),
              "tunelet: the sound server is back\n"
              "tunelet: no SoundFont could be loaded\nSoundFont /a.sf2: not found\n"
              "tunelet: \n");
}

} // namespace
} // namespace tunelet
