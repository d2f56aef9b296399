// The RS-485 address the user types for the controller on the current port.

#include "connection/device_address.h"

#include <gtest/gtest.h>

namespace kt::connection {
namespace {

// Checks which typed texts are accepted as an address, blanks around the number allowed and signs
// not, and how an address is written out for display.
TEST(DeviceAddressTest, OnlyWholeNumbersFrom1To127AreAddresses) {
    const std::pair<const char*, int> cases[] = {
        {"1", 1},    {"127", 127}, {" 42 ", 42}, {"0", -1},    {"128", -1},
        {"255", -1}, {"", -1},     {"  ", -1},   {"abc", -1},  {"5a", -1},
        {"5.0", -1}, {"-5", -1},   {"+5", -1},   {"0x10", -1}, {"99999999999", -1},
    };
    for (const auto& [text, expected] : cases) {
        const auto address = connection::ParseDeviceAddressInput(text);
        // Refused input yields no value, mapped here to -1, which no address can be, so one table
        // covers both outcomes.
        EXPECT_EQ(address ? int(*address) : -1, expected) << '"' << text << '"';
    }
}

// 127 is 7F in hex and 5 is padded to 05; the extended address takes four digits, as in 7F-0300.
TEST(DeviceAddressTest, TheAddressTextIsTwoHexDigitsAndTheExtendedAddress) {
    EXPECT_EQ(connection::AddressText(5, 0x0200), "05-0200");
    EXPECT_EQ(connection::AddressText(127, 0x0300), "7F-0300");
}

} // namespace
} // namespace kt::connection
