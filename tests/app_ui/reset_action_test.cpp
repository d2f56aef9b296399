// "Reset Device" on the virtual controller: only after Yes; the controller is waited for
// and identified again.

#include "message_box_log.h"
#include "ui_fixture.h"

#include <QAction>
#include <QTextEdit>

namespace kt {
namespace {

using ResetActionTest = testing::UiFixture;

// Triggers the same action twice, answering No and then Yes, and tells the two outcomes apart by
// the simulator's frame count, the text in the log memo and the firmware text held by the device.
TEST_F(ResetActionTest, ResetDeviceAsksThenWaitsForTheControllerAndIdentifiesIt) {
    openVirtualController();
    const std::uint64_t framesBefore = simulator->framesServed();
    {
        testing::MessageBoxLog no(QMessageBox::No);
        find<QAction>("actResetDevice")->trigger();
        EXPECT_TRUE(no.Joined().starts_with("Confirm. | Reset the controller?")) << no.Joined();
    }
    EXPECT_EQ(simulator->framesServed(), framesBefore) << "No sends nothing";

    // Emptied so that the comparison below passes only if the identification after the restart
    // fills it in again, not on text left from opening the controller.
    context->device().firmwareText.clear();
    {
        testing::MessageBoxLog yes(QMessageBox::Yes);
        find<QAction>("actResetDevice")->trigger();
    }
    const QString log = find<QTextEdit>("Memo")->toPlainText();
    EXPECT_TRUE(log.contains("Reset Device: The controller restarted and answers again"))
        << log.toStdString();
    EXPECT_EQ(context->device().firmwareText, "KT7200 firmware v2.340");
    EXPECT_TRUE(context->connected());
}

} // namespace
} // namespace kt
