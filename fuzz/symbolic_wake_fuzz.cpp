// The symbolic WAKE request text on arbitrary data bytes. Bytes it reads, written as a
// reply text and read again, are the same bytes, as many as the reply text has room for.

#include "sim/symbolic_wake.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A frame carries at most 255 data bytes; longer input is no request the line delivers.
    if (size > kt::wake::kMaxData) return 0;
    const std::vector<std::uint8_t> text(data, data + size);
    const auto bytes = kt::protocol::BytesOfSymbolicText(text);
    if (!bytes) return 0;
    const std::vector<std::uint8_t> reply = kt::sim::SymbolicTextOfBytes(*bytes);
    if (reply.size() > kt::wake::kMaxData) std::abort();
    const auto reread = kt::protocol::BytesOfSymbolicText(reply);
    if (!reread || reread->size() > bytes->size() ||
        !std::equal(reread->begin(), reread->end(), bytes->begin()) ||
        (reread->size() < bytes->size() && reply.size() + 3 <= kt::wake::kMaxData))
        std::abort();
    return 0;
}
