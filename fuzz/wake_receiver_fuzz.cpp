// The WAKE receiver fed the input byte by byte, as the line delivers it. Every frame it
// takes is sent again through the encoder to a fresh receiver, which must take the very
// same frame from it.

#include "serial/wake.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool sameFrame(const kt::wake::Frame& a, const kt::wake::Frame& b) {
    return a.address == b.address && a.command == b.command && a.data == b.data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kt::wake::FrameParser parser;
    for (std::size_t i = 0; i < size; ++i) {
        const auto frame = parser.feed(data[i]);
        if (!frame) continue;
        if (frame->data.size() > kt::wake::kMaxData || frame->address > 0x7F ||
            frame->command > 0x7F)
            std::abort();
        const auto wire = kt::wake::encodeFrame(frame->address, frame->command, frame->data.data(),
                                                frame->data.size());
        kt::wake::FrameParser again;
        std::size_t frames = 0;
        for (std::size_t at = 0; at < wire.size(); ++at)
            if (const auto echoed = again.feed(wire[at])) {
                if (!sameFrame(*frame, *echoed) || at + 1 != wire.size()) std::abort();
                ++frames;
            }
        if (frames != 1 || again.brokenFrames() != 0) std::abort();
    }
    return 0;
}
