// Long work behind the progress dialog holds the controller as a named long operation from
// before its first exchange until it ends, so the monitor's timer and the pages, which run
// on the user-interface thread meanwhile, are kept off the line.

#include "app/ui/worker_progress.h"
#include "protocol/kt7200_adv.h"
#include "protocol/manual_reset_event.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace kt {
namespace {

TEST(WorkerProgressTest, TheJobIsTheNamedLongOperationAndTheInterfaceThreadIsRefused) {
    protocol::TKT7200Adv device;
    protocol::ManualResetEvent checked;
    std::string seenByJob, seenByInterface;
    bool interfaceRefused = false;
    // Runs in the progress dialog's event loop while the job waits for it.
    QTimer::singleShot(0, [&] {
        seenByInterface = device.LongOperation();
        interfaceRefused =
            !device.ProbeDevice() && (device.GetFlags() & protocol::kFlagLongOperation) != 0;
        checked.Set();
    });
    ui::RunWithProgress(nullptr, device, "flash transfer", "Reading…", [&] {
        seenByJob = device.LongOperation();
        checked.WaitFor(std::chrono::seconds(10));
    });
    EXPECT_EQ(seenByJob, "flash transfer");
    EXPECT_EQ(seenByInterface, "flash transfer");
    EXPECT_TRUE(interfaceRefused);
    EXPECT_EQ(device.LongOperation(), "");
}

} // namespace
} // namespace kt
