/*
 * Turns typed text into a bus address and formats an address pair for display, with no state kept
 * between calls.
 */
#include "connection/device_address.h"

#include <charconv>
#include <cstdio>

namespace kt::connection {

std::optional<std::uint8_t> ParseDeviceAddressInput(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up all the text: in "12.5" parsing stops at the point, so end falls
    // short and nothing is returned.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 1 ||
        value > 127)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

std::string AddressText(std::uint8_t address, std::uint16_t advAddress) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X-%04X", unsigned(address), unsigned(advAddress));
    return text;
}

} // namespace kt::connection
