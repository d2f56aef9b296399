// The format language on arbitrary formats, request texts and replies. The reply lies in a
// buffer of exactly its size, so AddressSanitizer stops any read past its end.
//
// Input: one byte n, then n bytes of format, then the reply bytes (also used as the
// request text).

#include "terminal/command_format.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t formatLength = std::min<std::size_t>(data[0], size - 1);
    const std::string_view format(reinterpret_cast<const char*>(data + 1), formatLength);
    const std::vector<std::uint8_t> reply(data + 1 + formatLength, data + size);

    kt::terminal::DecodeWithFormat(format, reply.data(), reply.size());
    const std::string_view text(reinterpret_cast<const char*>(reply.data()), reply.size());
    const kt::terminal::EncodeResult request = kt::terminal::EncodeWithFormat(format, text);
    if (request.bytes.size() > kt::terminal::kMaxRequestBytes) std::abort();
    return 0;
}
