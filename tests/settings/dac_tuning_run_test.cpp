// The DAC tuning on its worker when the controller vanishes mid-run: the window that started
// it cancels it, as it does on a lost connection, and learns what the controller may hold.

#include "settings/dac_tuning_run.h"
#include "sim/sim_server.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace kt::settings {
namespace {

TEST(DacTuningRunTest, ACancelAfterTheLineWasLostSaysWhichSlopeTheControllerMayHold) {
    auto server = std::make_unique<sim::SimServer>(sim::SimOptions{.loadOhms = 10});
    protocol::TKT7200Adv device;
    protocol::PortSlot slot = protocol::OpenPortSlot(server->commandPortPath(), 19200, true);
    ASSERT_TRUE(slot.handle);
    device.SetPortSlots(&slot, nullptr);
    std::atomic<int> waits{0};
    std::atomic<bool> finished{false};
    // The first waits pass at once; the sixth, after the new slope was stored, holds until
    // the window cancels.
    DacTuningRun run(
        device, 0, [](int, const std::string&) {}, [&] { finished = true; },
        [&](const protocol::ManualResetEvent& cancel, std::chrono::milliseconds) {
            if (++waits < 6) return true;
            cancel.WaitFor(std::chrono::seconds(30));
            return !cancel.IsSet();
        });
    ASSERT_TRUE(testing::WaitUntil([&] { return waits.load() == 6; }));
    server.reset(); // the controller's port hangs up
    run.Cancel();
    ASSERT_TRUE(testing::WaitUntil([&] { return finished.load(); }));
    EXPECT_FALSE(run.Kept());
    EXPECT_TRUE(run.LineLost());
    EXPECT_EQ(run.Message().rfind("connection lost after the new slope was stored: the "
                                  "controller may hold b = ",
                                  0),
              0u)
        << run.Message();
    EXPECT_TRUE(device.LongOperation().empty());
    device.CloseAllPorts();
}

} // namespace
} // namespace kt::settings
