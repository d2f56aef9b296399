// Closing the program while a channel regulates or a macro plays: the question names what
// goes on, Cancel keeps the program open, and the answer is what happens to the controller.

#include "message_box_log.h"
#include "ui_fixture.h"

#include "common/atomic_file.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace kt {
namespace {

using testing::MessageBoxLog;

// Closes the main window with a prepared answer to its message boxes, then checks the text asked,
// whether the window is still visible and what became of the regulation or the macro.
// closeAnswering() returns the texts of the boxes, so an empty string means that nothing was
// asked. mode() looks into the simulator directly and not through the program's connection, so it
// also works after the window has closed.
class CloseQuestionTest : public testing::UiFixture {
protected:
    std::uint8_t mode(int channel) {
        std::lock_guard lock(simulator->firmware().stateLock());
        return simulator->firmware().device().channels[channel].mode;
    }
    // Closes the window with `answer` to every box; the boxes' texts.
    std::string closeAnswering(QMessageBox::StandardButton answer) {
        // The log lives only for this call, so it answers the boxes of this one closing, and its
        // texts have to be read before it goes.
        MessageBoxLog messages(answer);
        window->close();
        return messages.Joined();
    }
};

TEST_F(CloseQuestionTest, ARegulatingChannelIsNamedAndStoppedOnlyOnYes) {
    window->show();
    openVirtualController();
    // Channels count from 0 here and from 1 in the question: index 1 appears as "Channel 2", and
    // 300 as "300.00 K".
    ASSERT_TRUE(context->device().SetRegulationMode(1, protocol::kModePid, 300, 2));
    const std::string question =
        "Close KT7200 Ostra | Device is running in regulation mode.\nChannel 2: PID, (setpoint "
        "300.00 K)\nThe controller goes on regulating after the program closes.\nTerminate "
        "regulation before closing?";

    EXPECT_EQ(closeAnswering(QMessageBox::Cancel), question);
    EXPECT_TRUE(window->isVisible()) << "Cancel keeps the program open";
    EXPECT_TRUE(context->connected());

    // Getting the same question again also shows that Cancel left the channel regulating.
    EXPECT_EQ(closeAnswering(QMessageBox::Yes), question);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(mode(1), protocol::kModeIdle) << "terminated before the ports closed";
}

TEST_F(CloseQuestionTest, NoLeavesTheChannelRegulating) {
    window->show();
    openVirtualController();
    ASSERT_TRUE(context->device().SetRegulationMode(0, protocol::kModePid, 300, 2));
    // Here No still closes the window and only spares the regulation; with a playing macro, No
    // keeps the window open.
    EXPECT_NE(closeAnswering(QMessageBox::No), "");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(mode(0), protocol::kModePid);
}

TEST_F(CloseQuestionTest, NothingRunningClosesWithoutAQuestion) {
    window->show();
    openVirtualController();
    // Cancel is the telling answer: had a question come up, the window would have stayed open.
    EXPECT_EQ(closeAnswering(QMessageBox::Cancel), "");
    EXPECT_FALSE(window->isVisible());
}

TEST_F(CloseQuestionTest, APlayingMacroIsStoppedOnlyOnYes) {
    openVirtualController();
    const std::filesystem::path folder = std::filesystem::path(dataFolder) / "Command";
    std::filesystem::create_directories(folder);
    std::string error;
    // The two long rows keep the macro playing while both closings are tried.
    ASSERT_TRUE(common::WriteFileAtomically(folder / "long.csv",
                                            "CAPTION,COMMAND,CHECKED,TIME,PARAM,CONDITION,VALUE\n"
                                            "a,4B,-1,60000,0,0,0\nb,4A,-1,60000,0,0,0\n",
                                            error))
        << error;
    find<QAction>("actTerminal")->trigger();
    window->show();
    auto* list = find<QListWidget>("FileListCSV");
    // The row can be selected only once the window has listed the file.
    ASSERT_TRUE(pump([&] { return list->count() == 1; }));
    list->setCurrentRow(0);

    std::string refused, accepted;
    bool openAfterNo = false;
    // Queued before the click because the click returns only after playback has ended; the
    // closings run from the event loop in the meantime. A failed ASSERT leaves only this lambda,
    // but both strings then stay empty and the comparisons below fail.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(pump([&] { return find<QPushButton>("BtnStop")->isEnabled(); }));
        refused = closeAnswering(QMessageBox::No);
        openAfterNo = window->isVisible();
        accepted = closeAnswering(QMessageBox::Yes);
    });
    QMetaObject::invokeMethod(find<QObject>("BtnPlay"), "click");
    const std::string question = "Close KT7200 Ostra | A macro is playing: closing stops it.\n"
                                 "Close anyway?";
    EXPECT_EQ(refused, question);
    EXPECT_TRUE(openAfterNo);
    EXPECT_EQ(accepted, question);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(find<QPushButton>("BtnStop")->isEnabled()) << "playback ended";
}

} // namespace
} // namespace kt
