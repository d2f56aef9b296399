// The macro half of the terminal page on the virtual controller: the folder's files, edits
// saved to the file, playback whose wait a chart value ends early, Stop in the middle of a
// wait, and deleting a file only after the question.

#include "file_dialog_answer.h"
#include "message_box_log.h"
#include "modal_hand.h"
#include "ui_fixture.h"

#include "common/atomic_file.h"
#include "terminal/macro_file.h"
#include "terminal/ui/macro_wait_link.h"

#include <QAction>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>

namespace kt {
namespace {

class MacroPanelTest : public testing::UiFixture {
protected:
    std::filesystem::path folder() { return std::filesystem::path(dataFolder) / "Command"; }

    // Writes a macro file into the macro folder and shows the terminal page with it chosen.
    void showFile(const std::string& name, const std::string& content) {
        std::filesystem::create_directories(folder());
        std::string error;
        // An ASSERT in a helper leaves only the helper; the calling test goes on with its own
        // checks.
        ASSERT_TRUE(common::WriteFileAtomically(folder() / name, content, error)) << error;
        find<QAction>("actTerminal")->trigger();
        window->show();
        auto* list = find<QListWidget>("FileListCSV");
        // The list picks up the new file while events are processed, so the name is waited for
        // before it is selected. The exact match keeps similar names out.
        ASSERT_TRUE(pump([&] {
            return !list->findItems(QString::fromStdString(name), Qt::MatchExactly).isEmpty();
        }));
        list->setCurrentItem(
            list->findItems(QString::fromStdString(name), Qt::MatchExactly).first());
    }
    QAbstractItemModel* grid() { return find<QTableView>("DBGridEh18")->model(); }
    QString state() { return find<QLabel>("lblMacroState")->text(); }
    // Calls the click slot by object name, whatever the button's class. The call returns only when
    // the click handler has finished, so anything that must happen during playback has to be
    // scheduled before BtnPlay is pressed.
    void press(const char* name) { QMetaObject::invokeMethod(find<QObject>(name), "click"); }
};

TEST_F(MacroPanelTest, TheFolderIsCreatedAndAnEditIsSavedToTheFile) {
    find<QAction>("actTerminal")->trigger();
    window->show();
    EXPECT_TRUE(pump([&] { return std::filesystem::is_directory(folder()); }))
        << "the macro folder is created when missing";
    window->hide(); // files added meanwhile show when the page shows again

    showFile("edit.csv", "CAPTION,COMMAND,CHECKED,TIME\nfirst,4B,0,100\n");
    ASSERT_EQ(grid()->rowCount(), 1);
    // Only four columns were written, so the chart shown here comes from the upgrade on opening,
    // which fills the added columns with defaults.
    EXPECT_EQ(grid()->index(0, 5).data().toString(), "Chart 1") << "the old file was upgraded";
    ASSERT_TRUE(grid()->setData(grid()->index(0, 2), "4A", Qt::EditRole));
    ASSERT_TRUE(grid()->setData(grid()->index(0, 3), Qt::Checked, Qt::CheckStateRole));
    ASSERT_TRUE(grid()->setData(grid()->index(0, 6), ">", Qt::EditRole));
    EXPECT_FALSE(grid()->setData(grid()->index(0, 4), "-5", Qt::EditRole)) << "no negative wait";

    // The file is read back from disk without any save command in between: an accepted edit is
    // written at once. The refused -5 leaves the time at 100.
    const terminal::MacroFileResult saved = terminal::OpenMacroFile(folder() / "edit.csv");
    ASSERT_TRUE(saved.ok);
    ASSERT_EQ(saved.rows.size(), 1u);
    EXPECT_EQ(saved.rows[0].command, "4A");
    EXPECT_TRUE(saved.rows[0].checked);
    EXPECT_TRUE(saved.rows[0].condition);
    EXPECT_EQ(saved.rows[0].timeMs, 100);
}

TEST_F(MacroPanelTest, AnUnreadableFileSaysWhyAndStaysAsItWas) {
    // Four columns like an old macro, but no macro: opening it must not add any.
    const std::string contents[] = {"NAME,VALUE\nx,1\n", "time,t1,t2,v\n0,298.1,300.2,1.5\n"};
    for (const std::string& content : contents) {
        showFile("other.csv", content);
        EXPECT_TRUE(state().contains("cannot be read: not a macro file")) << state().toStdString();
        EXPECT_EQ(grid()->rowCount(), 0);
        EXPECT_FALSE(find<QPushButton>("BtnPlay")->isEnabled());
        std::string text, error;
        // The raw text is compared, because an upgrade that merely added columns would still leave
        // a readable file behind.
        ASSERT_TRUE(common::ReadWholeFile(folder() / "other.csv", text, error));
        EXPECT_EQ(text, content);
    }
}

TEST_F(MacroPanelTest, TypedTimesAndValuesAreReadAsTypedOrRefusedNamingTheColumn) {
    showFile("typed.csv", "CAPTION,COMMAND,CHECKED,TIME,PARAM,CONDITION,VALUE\n"
                          "a,4B,-1,100,0,0,300\n");
    // The cases edit the same row one after another, so time and value hold the state after all
    // edits so far. A refused entry repeats the numbers of the case before it.
    struct Case {
        int column;
        const char* typed;
        const char* refusal; // empty: taken
        int time;
        double value;
    };
    // Comma and point both work as the decimal sign, but a number using both is refused rather
    // than guessed at. A time drops its fraction, so 1500,9 becomes 1500, and may be at most
    // 86400000 ms, which is 24 hours.
    const Case cases[] = {
        {7, "0,75", "", 100, 0.75},
        {7, "301.5", "", 100, 301.5},
        {7, "1.000,5", "VALUE: \"1.000,5\" is not a number", 100, 301.5},
        {7, "abc", "VALUE: \"abc\" is not a number", 100, 301.5},
        {4, "1500,9", "", 1500, 301.5},
        {4, "", "TIME: nothing typed", 1500, 301.5},
        {4, "90000000", "TIME: 90000000 is outside 0 … 86400000", 1500, 301.5},
    };
    for (const Case& c : cases) {
        const bool taken = grid()->setData(grid()->index(0, c.column), c.typed, Qt::EditRole);
        EXPECT_EQ(taken, *c.refusal == 0) << c.typed;
        if (*c.refusal) {
            EXPECT_TRUE(state().startsWith(c.refusal)) << state().toStdString();
        }
        // Reading the file after each case also shows that a refused entry did not reach the disk.
        const terminal::MacroFileResult saved = terminal::OpenMacroFile(folder() / "typed.csv");
        ASSERT_EQ(saved.rows.size(), 1u);
        EXPECT_EQ(saved.rows[0].timeMs, c.time) << c.typed;
        EXPECT_EQ(saved.rows[0].value, c.value) << c.typed;
    }
    EXPECT_EQ(grid()->index(0, 7).data(Qt::EditRole).toString(), "301.5")
        << "the editor starts from the value as the reader reads it back";
}

TEST_F(MacroPanelTest, AControllerThatVanishesEndsPlaybackAtOnce) {
    openVirtualController();
    showFile("vanish.csv", "CAPTION,COMMAND,CHECKED,TIME,PARAM,CONDITION,VALUE\n"
                           "a,4B,-1,3600000,0,0,0\n"
                           "b,4A,-1,3600000,0,0,0\n");
    testing::MessageBoxLog messages;
    QTimer unplug;
    // Polls until the state label says that the first row is waiting, so the line is lost during a
    // wait and not during the send. The timer is stopped first, so that the controller is replaced
    // only once.
    QObject::connect(&unplug, &QTimer::timeout, [&] {
        if (!state().contains("waiting")) return;
        unplug.stop();
        plugInController();
    });
    unplug.start(5);
    press("BtnPlay"); // rows of an hour each: only the lost line ends this in time
    EXPECT_EQ(state(), "Stopped at row 1: the line to the controller was lost");
    // The second row's command was never logged, so playback ended at the lost line instead of
    // going on to the next row.
    EXPECT_EQ(find<QTextEdit>("Memo")->toPlainText().count("014A> "), 0);
    // The context notices the loss through the event loop, which is why this is waited for and not
    // checked directly.
    EXPECT_TRUE(pump([&] { return !context->connected(); }));
}

TEST_F(MacroPanelTest, AChartValueEndsTheWaitEarlyAndTheRowSendButtonSends) {
    openVirtualController();
    // The first row waits up to 30 seconds on chart 1 for a value below 400; the second is
    // unchecked and serves the send button further down.
    showFile("play.csv", "CAPTION,COMMAND,CHECKED,TIME,PARAM,CONDITION,VALUE\n"
                         "identity,4B,-1,30000,0,0,400\n"
                         "skipped,4A,0,30000,0,0,0\n");
    ASSERT_TRUE(find<QPushButton>("BtnPlay")->isEnabled());
    // The monitor plots 290 K on chart 1 while the row waits: below 400 meets "<".
    QTimer::singleShot(150, [&] { ui::ApplicationMacroWait(*context).OfferValue(0, 290.0f); });
    // The wait processes events on this same thread, so the single-shot timer above can fire
    // before this call returns.
    press("BtnPlay");
    EXPECT_EQ(state(), "Done: 1 rows played, 1 ended early by their condition");
    const QString log = find<QTextEdit>("Memo")->toPlainText();
    EXPECT_EQ(log.count("014B> "), 1) << log.toStdString();
    EXPECT_EQ(log.count("014A> "), 0) << "the unchecked row is not sent";

    auto* view = find<QTableView>("DBGridEh18");
    // Column 1 holds the "+" of each row. Emitting the view's signal takes the place of a mouse
    // click, and the row is sent although it is unchecked, since the check mark matters only for
    // playback.
    emit view->clicked(grid()->index(1, 1));
    EXPECT_EQ(find<QTextEdit>("Memo")->toPlainText().count("014A> "), 1)
        << "the \"+\" of a row sends its command once";
}

TEST_F(MacroPanelTest, StopEndsPlaybackInTheMiddleOfAWaitAndReleasesCycle) {
    openVirtualController();
    showFile("long.csv", "CAPTION,COMMAND,CHECKED,TIME,PARAM,CONDITION,VALUE\n"
                         "a,4B,-1,60000,0,0,0\n"
                         "b,4A,-1,60000,0,0,0\n");
    // This button switches the cycle on. Without the release on Stop, playback would begin again
    // with row 1.
    press("BtnJumptoLine");
    ASSERT_TRUE(find<QPushButton>("BtnJumptoLine")->isChecked());
    QString seenWhileWaiting;
    QTimer::singleShot(300, [&] {
        // The state is copied while the row waits, because the label already shows the final
        // result by the time BtnPlay returns.
        seenWhileWaiting = state();
        EXPECT_TRUE(find<QPushButton>("BtnStop")->isEnabled());
        press("BtnStop");
    });
    press("BtnPlay");
    EXPECT_TRUE(seenWhileWaiting.startsWith("Row 1: 4B — waiting,"))
        << seenWhileWaiting.toStdString();
    // The interrupted row counts as played because its command was sent; only its wait was cut
    // short.
    EXPECT_EQ(state(), "Stopped: 1 rows played, 0 ended early by their condition");
    EXPECT_FALSE(find<QPushButton>("BtnJumptoLine")->isChecked());
    EXPECT_EQ(find<QTextEdit>("Memo")->toPlainText().count("014A> "), 0);
}

TEST_F(MacroPanelTest, AFileIsDeletedOnlyAfterYes) {
    showFile("gone.csv", "CAPTION,COMMAND,CHECKED,TIME,PARAM,CONDITION,VALUE\n,4B,0,0,0,0,0\n");
    {
        // The answer holds as long as this object lives. Each question gets its own block, so that
        // No and Yes cannot mix.
        testing::MessageBoxLog no(QMessageBox::No);
        press("BtnDelete");
        EXPECT_EQ(no.Joined(), "Confirm. | Delete file gone.csv?\nAre you sure?");
    }
    EXPECT_TRUE(std::filesystem::exists(folder() / "gone.csv"));
    {
        testing::MessageBoxLog yes(QMessageBox::Yes);
        press("BtnDelete");
    }
    EXPECT_FALSE(std::filesystem::exists(folder() / "gone.csv"));
    // The list entry disappears together with the file, without waiting for a refresh.
    EXPECT_EQ(find<QListWidget>("FileListCSV")->count(), 0);
}

TEST_F(MacroPanelTest, NewFilesAndConvertedIniFilesLandInTheMacroFolder) {
    showFile("first.csv", "CAPTION,COMMAND,CHECKED,TIME,PARAM,CONDITION,VALUE\n,4B,0,0,0,0,0\n");
    // The menu action blocks while its dialog is open, so the hand that fills the dialog in has to
    // be ready before the action is triggered.
    testing::ModalHand<QInputDialog> typeName([&](QInputDialog* input) {
        EXPECT_EQ(input->windowTitle(), "Create a new file");
        input->setTextValue("fresh");
        QMetaObject::invokeMethod(input, "accept");
        return false;
    });
    find<QAction>("Createemptyfile1")->trigger();
    typeName.stop();
    // The name was typed without an ending; ".csv" is added, and the new file becomes the selected
    // one with a single row in it.
    EXPECT_EQ(find<QListWidget>("FileListCSV")->currentItem()->text(), "fresh.csv");
    EXPECT_EQ(grid()->rowCount(), 1);

    // The old file lies outside the macro folder, so finding old.csv inside it shows that the
    // result goes there and not beside its source.
    const std::string ini = dataFolder + "old.ini";
    std::string error;
    ASSERT_TRUE(common::WriteFileAtomically(
        ini, "[General]\nFrameCount=3\n[Send line]\nEdit1=4B\nEdit_Comm1=identity\n", error));
    {
        testing::FileDialogAnswer choose(QString::fromStdString(ini));
        find<QAction>("Convertoldformatfileinitonewcsvfile1")->trigger();
    }
    EXPECT_EQ(find<QListWidget>("FileListCSV")->currentItem()->text(), "old.csv");
    // The row count follows FrameCount=3, although only the first row has a command in the old
    // file. Converted rows start unchecked, so playing the file sends nothing until rows are
    // chosen.
    ASSERT_EQ(grid()->rowCount(), 3);
    EXPECT_EQ(grid()->index(0, 2).data().toString(), "4B");
    EXPECT_EQ(grid()->index(0, 3).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(std::filesystem::exists(folder() / "old.csv"));
}

} // namespace
} // namespace kt
