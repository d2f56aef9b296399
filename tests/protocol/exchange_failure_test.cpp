// The words a failed exchange is reported in: what the user reads instead of a write that
// looks taken.

#include "protocol/exchange_failure.h"

#include <gtest/gtest.h>

namespace kt::protocol {
namespace {

TEST(ExchangeFailureTest, FailuresAreSaidInWords) {
    EXPECT_EQ(ExchangeFailureText(kFlagNoReply, 0), "no reply from the controller");
    EXPECT_EQ(ExchangeFailureText(kFlagPortLost | kFlagNoReply, 0),
              "the port is gone (adapter unplugged or line lost)");
    EXPECT_EQ(ExchangeFailureText(0x12, 0x12),
              "the controller refused it (Unknown command; Error in parameters or command format)");
    EXPECT_EQ(ExchangeFailureText(0, 0), "the line was busy with another exchange");
    EXPECT_EQ(ExchangeFailureText(kFlagLongOperation | kFlagNoReply, 0),
              "a long operation held the controller");
}

} // namespace
} // namespace kt::protocol
