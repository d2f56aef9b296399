// A worker that is the controller's long operation: named before its first exchange, and
// its end heard only once the line is free again.

#include "protocol/kt7200_adv.h"
#include "protocol/long_operation_thread.h"

#include <gtest/gtest.h>

#include <string>

namespace kt {
namespace {

TEST(LongOperationThreadTest, TheWorkHoldsTheLineAndTheEndIsHeardWhenItIsFree) {
    protocol::TKT7200Adv device;
    std::string duringWork = "not run", atEnd = "not run";
    std::thread worker = protocol::StartLongOperationThread(
        device, "RS-485 network scan", [&] { duringWork = device.LongOperation(); },
        [&] { atEnd = device.LongOperation(); });
    worker.join();
    EXPECT_EQ(duringWork, "RS-485 network scan");
    EXPECT_EQ(atEnd, "") << "whoever hears the end may use the line at once";
}

} // namespace
} // namespace kt
