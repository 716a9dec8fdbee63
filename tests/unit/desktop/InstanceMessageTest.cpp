/*
 * Checks that instance requests survive encoding and decoding, and that bad bytes are refused.
 * Good requests are compared after the round trip, then cut short to see that a partial message is
 * Incomplete. Bad input is built by hand from Header and a payload, so it does not depend on the
 * encoder, and runs through one parameterised test. The last test pins the size limit.
 */
#include "desktop/InstanceMessage.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace tunelet {
namespace {

// Gives ten bytes: the five-byte mark, the kind, then the length with its highest byte first, so
// Header('O', 6) ends in 00 00 00 06. The length is taken as given and may disagree with the
// payload.
QByteArray Header(char kind, quint32 length) {
    QByteArray header("TNLT\x03");
    header.append(kind);
    for (int shift = 24; shift >= 0; shift -= 8) {
        header.append(char((length >> shift) & 0xFF));
    }
    return header;
}

TEST(InstanceMessage, RequestsComeBackAsSentEveryBytePrefixIsIncomplete) {
    // The rows hold a byte that is not UTF-8, a line break, unsorted paths and a repeated one;
    // comparing them shows that nothing is recoded, sorted or merged.
    const InstanceRequest requests[] = {
        {InstanceRequestKind::Raise, {}, {}},
        {InstanceRequestKind::Raise, {}, "gnome-shell/tunelet/1234-0-host_TIME98765"},
        {InstanceRequestKind::Open, {QByteArray("/music/caf\xFF\n \x01.mid")}, {}},
        {InstanceRequestKind::Open, {"/m/02.mid", "/m/01.mid", "/m/03.mid", "/m/01.mid"}, "t/1"},
    };
    for (const InstanceRequest& request : requests) {
        const QByteArray message = EncodeInstanceRequest(request);
        const DecodedRequest decoded = DecodeInstanceRequest(message);
        ASSERT_EQ(decoded.status, DecodeStatus::Complete);
        EXPECT_EQ(decoded.request.kind, request.kind);
        EXPECT_EQ(decoded.request.paths, request.paths);
        EXPECT_EQ(decoded.request.activationToken, request.activationToken);
        // Starts at size 0, so no bytes at all must read as Incomplete too.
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

// The size is given because the text starts with a NUL, where the plain constructor would stop.
const QByteArray kPath("\0/a.mid", 7);

// An Open payload is the token, a NUL, then absolute paths with a NUL between them and none at the
// end. The single X must fail at once, without waiting for a full header. TooLong and HugeLength
// send only a header, so the length alone must be refused.
INSTANTIATE_TEST_SUITE_P(
    Table, InstanceMessageMalformed,
    ::testing::Values(Malformed{"Garbage", QByteArray("hello\n")},
                      Malformed{"WrongFirstByte", QByteArray("X")},
                      Malformed{"OtherVersion", QByteArray("TNLT\x01R\0\0\0\0", 10)},
                      Malformed{"UnknownKind", Header('Q', 0)},
                      Malformed{"RaiseWithANul", Header('R', 3) + QByteArray("a\0b", 3)},
                      Malformed{"OpenWithoutPath", Header('O', 0)},
                      Malformed{"OpenWithATokenOnly", Header('O', 4) + QByteArray("tok\0", 4)},
                      Malformed{"OpenWithoutTheTokensEnd", Header('O', 6) + "/a.mid"},
                      Malformed{"RelativePath", Header('O', 6) + QByteArray("\0a.mid", 6)},
                      Malformed{"RelativeSecondPath", Header('O', 5) + QByteArray("\0/a\0b", 5)},
                      Malformed{"EmptyPathBetween", Header('O', 6) + QByteArray("\0/a\0\0/b", 6)},
                      Malformed{"NulAtTheEnd", Header('O', 4) + QByteArray("\0/a\0", 4)},
                      Malformed{"TrailingBytes", Header('O', quint32(kPath.size())) + kPath + "R"},
                      Malformed{"TooLong", Header('O', quint32(kMaxInstancePayloadBytes + 1))},
                      Malformed{"HugeLength", Header('O', 0xFFFFFFFFu)}),
    [](const ::testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

TEST(InstanceMessage, TheLongestPathFits) {
    // The payload is the empty token's end, then the path.
    const QByteArray path = '/' + QByteArray(kMaxInstancePayloadBytes - 2, 'x');
    // The NUL, the slash and the letters make 1 + 1 + (limit - 2) bytes, exactly the payload
    // limit.
    const QByteArray message = EncodeInstanceRequest({InstanceRequestKind::Open, {path}, {}});
    EXPECT_EQ(message.size(), kMaxInstanceMessageBytes);
    EXPECT_EQ(DecodeInstanceRequest(message).status, DecodeStatus::Complete);
}

} // namespace
} // namespace tunelet
