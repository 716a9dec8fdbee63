/*
 * Checks the byte format in which a starting program sends its request to the running one.
 * Requests are encoded and decoded again, and must come back unchanged, while a message cut short
 * must read as Incomplete rather than Malformed, so that a receiver knows to wait for more. A
 * table of bad messages, mostly built with a hand-made header, must be rejected, and the last test
 * sits exactly on the size limit.
 */
#include "desktop/InstanceMessage.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace tunelet {
namespace {

// Builds the header by hand, so that it can announce lengths and kinds the encoder would not
// produce. It is ten bytes: five fixed ones, the kind, and the length with its highest byte first.
// A length of 5 ends in 00 00 00 05.
QByteArray Header(char kind, quint32 length) {
    QByteArray header("TNLT\x02");
    header.append(kind);
    for (int shift = 24; shift >= 0; shift -= 8) {
        header.append(char((length >> shift) & 0xFF));
    }
    return header;
}

TEST(InstanceMessage, RequestsComeBackAsSentEveryBytePrefixIsIncomplete) {
    // The paths carry a byte that is not UTF-8, a newline and a control character, and the last
    // list is unsorted with a duplicate: the format may neither clean up, sort nor merge them.
    const InstanceRequest requests[] = {
        {InstanceRequestKind::Raise, {}},
        {InstanceRequestKind::Open, {QByteArray("/music/caf\xFF\n \x01.mid")}},
        {InstanceRequestKind::Open, {"/m/02.mid", "/m/01.mid", "/m/03.mid", "/m/01.mid"}},
    };
    for (const InstanceRequest& request : requests) {
        const QByteArray message = EncodeInstanceRequest(request);
        const DecodedRequest decoded = DecodeInstanceRequest(message);
        ASSERT_EQ(decoded.status, DecodeStatus::Complete);
        EXPECT_EQ(decoded.request.kind, request.kind);
        EXPECT_EQ(decoded.request.paths, request.paths);
        // Stops one byte short of the whole message, and starts at zero bytes, where nothing has
        // arrived yet.
        for (qsizetype size = 0; size < message.size(); ++size) {
            EXPECT_EQ(DecodeInstanceRequest(message.first(size)).status, DecodeStatus::Incomplete)
                << size << " bytes";
        }
    }
}

struct Malformed {
    const char* name;
    QByteArray received;
};

// Names the case in the test list.
void PrintTo(const Malformed& row, std::ostream* out) {
    *out << row.name;
}

class InstanceMessageMalformed : public ::testing::TestWithParam<Malformed> {};

TEST_P(InstanceMessageMalformed, IsRejected) {
    EXPECT_EQ(DecodeInstanceRequest(GetParam().received).status, DecodeStatus::Malformed);
}

const QByteArray kPath("/a.mid");

// Literals with embedded zeros are given their length, since QByteArray would otherwise stop at
// the first zero. A zero byte separates paths: "/a\0b" is "/a" and the relative "b", and "/a\0"
// ends in an empty path. "X", TooLong and HugeLength show that a message is refused as soon as its
// bytes rule it out, without waiting for the rest.
INSTANTIATE_TEST_SUITE_P(
    Table, InstanceMessageMalformed,
    ::testing::Values(Malformed{"Garbage", QByteArray("hello\n")},
                      Malformed{"WrongFirstByte", QByteArray("X")},
                      Malformed{"OtherVersion", QByteArray("TNLT\x01R\0\0\0\0", 10)},
                      Malformed{"UnknownKind", Header('Q', 0)},
                      Malformed{"RaiseWithPayload", Header('R', 1) + "x"},
                      Malformed{"OpenWithoutPath", Header('O', 0)},
                      Malformed{"RelativePath", Header('O', 5) + "a.mid"},
                      Malformed{"RelativeSecondPath", Header('O', 4) + QByteArray("/a\0b", 4)},
                      Malformed{"EmptyPathBetween", Header('O', 5) + QByteArray("/a\0\0/b", 5)},
                      Malformed{"NulAtTheEnd", Header('O', 3) + QByteArray("/a\0", 3)},
                      Malformed{"TrailingBytes", Header('O', quint32(kPath.size())) + kPath + "R"},
                      Malformed{"TooLong", Header('O', quint32(kMaxInstancePayloadBytes + 1))},
                      Malformed{"HugeLength", Header('O', 0xFFFFFFFFu)}),
    [](const ::testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

TEST(InstanceMessage, TheLongestPathFits) {
    // The slash and the filler together make exactly kMaxInstancePayloadBytes, so a single path
    // needs no separator byte. One byte more is the TooLong row above.
    const QByteArray path = '/' + QByteArray(kMaxInstancePayloadBytes - 1, 'x');
    const QByteArray message = EncodeInstanceRequest({InstanceRequestKind::Open, {path}});
    EXPECT_EQ(message.size(), kMaxInstanceMessageBytes);
    EXPECT_EQ(DecodeInstanceRequest(message).status, DecodeStatus::Complete);
}

} // namespace
} // namespace tunelet
