#pragma once
// Choosing the RS-485 network address of the controller on the current port: the address
// the user types, and the texts the connection tools show.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kt::connection {

constexpr char kAddressInputCaption[] = "Select device address";
constexpr char kAddressInputPrompt[] = "Input number (1-127):";
constexpr char kInvalidAddressCaption[] = "Input ERROR!";
constexpr char kInvalidAddressMessage[] =
    "You entered an invalid value. Enter an integer value from 1 to 127.";
constexpr char kDeviceNotFoundMessage[] = "Device not found!";

// A whole decimal number from 1 to 127, blanks around it allowed; nothing for anything else
// (empty, letters, fractions, signs, 0, 128).
std::optional<std::uint8_t> ParseDeviceAddressInput(std::string_view text);

// The terminal's address text: "05-0200".
std::string AddressText(std::uint8_t address, std::uint16_t advAddress);

} // namespace kt::connection
