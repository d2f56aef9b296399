// "Reset Device" on the virtual controller: only after Yes; the controller is waited for
// and identified again, unless it goes away meanwhile.

#include "message_box_log.h"
#include "ui_fixture.h"

#include <QAction>
#include <QTextEdit>
#include <QTimer>

namespace kt {
namespace {

using ResetActionTest = testing::UiFixture;

// Triggers the reset action and follows it through the question, the wait and the log text in
// Memo. Declining must leave the simulator's frame count unchanged. After Yes, the action returns
// only when its wait has ended, so the log is read straight away. The second test has to arrange
// the loss beforehand, with a timer that fires during that wait.
TEST_F(ResetActionTest, ResetDeviceAsksThenWaitsForTheControllerAndIdentifiesIt) {
    openVirtualController();
    const std::uint64_t framesBefore = simulator->framesServed();
    {
        testing::MessageBoxLog no(QMessageBox::No);
        find<QAction>("actResetDevice")->trigger();
        EXPECT_TRUE(no.Joined().starts_with("Confirm. | Reset the controller?")) << no.Joined();
    }
    EXPECT_EQ(simulator->framesServed(), framesBefore) << "No sends nothing";

    // Emptied so that the text expected below can only come from a new identification.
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

TEST_F(ResetActionTest, AControllerGoneDuringTheRestartEndsTheWaitWithTheLostLine) {
    closeWindow();
    // A restart of 600 seconds keeps the controller silent, so it cannot answer before it is
    // unplugged.
    createWindow({.firmware = 340, .restartSeconds = 600});
    openVirtualController();
    ASSERT_TRUE(context->connected());
    QTimer unplug;
    QObject::connect(&unplug, &QTimer::timeout, [&] {
        // Polls until the reset has reached the firmware; unplugging earlier would test a loss
        // before the restart.
        if (!simulator->firmware().Restarting()) return;
        unplug.stop();
        plugInController(); // the one in use is gone, another one is plugged in
    });
    unplug.start(5);
    testing::MessageBoxLog yes(QMessageBox::Yes);
    find<QAction>("actResetDevice")->trigger();
    // The first box is the confirmation, the second the loss.
    ASSERT_TRUE(pump([&] { return yes.texts.size() >= 2; })) << yes.Joined();
    EXPECT_TRUE(yes.texts.last().startsWith("Connection lost | The connection to "))
        << yes.Joined();
    const QString log = find<QTextEdit>("Memo")->toPlainText();
    EXPECT_TRUE(log.contains("Reset Device: The line to the controller was lost"))
        << log.toStdString();
    EXPECT_FALSE(log.contains("did not answer")) << log.toStdString();
    EXPECT_FALSE(context->connected());
}

} // namespace
} // namespace kt
