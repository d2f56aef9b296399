#include "line_speed.h"


namespace kt::sim {
namespace {

constexpr std::size_t kBitsPerCharacter = 10; // start, eight data bits, stop

// The line level during each of the sender's bit times: low start bit, data bits least
// significant first, high stop bit.
std::vector<bool> lineLevels(std::span<const std::uint8_t> bytes) {
    std::vector<bool> levels;
    levels.reserve(bytes.size() * kBitsPerCharacter);
    for (std::uint8_t byte : bytes) {
        levels.push_back(false);
        for (int bit = 0; bit < 8; ++bit)
            levels.push_back((byte >> bit) & 1);
        levels.push_back(true);
    }
    return levels;
}

} // namespace

std::vector<std::uint8_t> HeardAtSpeed(std::span<const std::uint8_t> bytes, unsigned sentBaud,
                                       unsigned heardBaud) {
    if (sentBaud == 0 || heardBaud == 0) return {};
    if (sentBaud == heardBaud) return {bytes.begin(), bytes.end()};

    const std::vector<bool> levels = lineLevels(bytes);
    // Times are counted in units of 1 / (sentBaud × heardBaud) seconds, so that both bit
    // lengths are whole numbers: a sent bit lasts heardBaud units, a heard one sentBaud.
    const std::uint64_t sentBit = heardBaud, heardBit = sentBaud;
    const std::uint64_t end = levels.size() * sentBit;
    auto levelAt = [&](std::uint64_t t) { return t >= end || levels[t / sentBit]; };

    std::vector<std::uint8_t> heard;
    std::uint64_t searchFrom = 0; // the receiver hunts for a start bit from here
    bool previous = true;         // the idle line is high
    for (std::size_t bit = 0; bit < levels.size(); ++bit) {
        const std::uint64_t edge = bit * sentBit;
        const bool level = levels[bit];
        const bool falling = previous && !level;
        previous = level;
        if (!falling || edge < searchFrom) continue;
        // A start bit that is high again at its middle was a glitch.
        if (levelAt(edge + heardBit / 2)) continue;
        std::uint8_t value = 0;
        for (unsigned b = 0; b < 8; ++b)
            if (levelAt(edge + heardBit * (2 * b + 3) / 2)) value |= std::uint8_t(1u << b);
        const std::uint64_t stopSample = edge + heardBit * 19 / 2;
        if (levelAt(stopSample)) heard.push_back(value); // else a framing error: dropped
        searchFrom = stopSample;
    }
    return heard;
}

} // namespace kt::sim
