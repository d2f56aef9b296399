// The words for a port that would not open: what the user can do about each cause.

#include "connection/port_open_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace kt::connection {
namespace {

TEST(PortOpenErrorTest, EachCauseSaysWhatToDo) {
    const struct {
        int error;
        std::string reason;
    } cases[] = {
        {EACCES, "permission denied: the user must be in the dialout group (sudo usermod -aG "
                 "dialout $USER, then log out and in again)"},
        {EPERM, "permission denied: the user must be in the dialout group (sudo usermod -aG "
                "dialout $USER, then log out and in again)"},
        {EBUSY, "the port is in use by another program"},
        {ENOTTY, "it is not a serial port"},
        {ENOENT, std::strerror(ENOENT)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            connection::PortOpenErrorText("/dev/ttyUSB0", static_cast<std::uint32_t>(c.error)),
            "cannot open /dev/ttyUSB0: " + c.reason)
            << c.error;
}

} // namespace
} // namespace kt::connection
