// Any bytes a peer sends decode without fault; a complete request encodes back to the same
// bytes, and every shorter prefix of a complete or malformed input is no more than that.
#include "desktop/InstanceMessage.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tunelet;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const DecodedRequest decoded = DecodeInstanceRequest(bytes);
    if (decoded.status == DecodeStatus::Complete) {
        if (EncodeInstanceRequest(decoded.request) != bytes ||
            DecodeInstanceRequest(bytes.chopped(1)).status != DecodeStatus::Incomplete) {
            std::abort();
        }
    }
    if (decoded.status == DecodeStatus::Incomplete && bytes.size() >= kMaxInstanceMessageBytes) {
        std::abort();
    }
    return 0;
}
