// The journal page over a store the test fills, and on the virtual controller: controllers
// and timeline, filters, paging, snapshots taken, compared and restored.

#include "message_box_log.h"
#include "ui_fixture.h"

#include "journal/journal_store.h"
#include "protocol/flash_image.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

#include <fstream>
#include <functional>
#include <mutex>

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace kt {
namespace {

using journal::EntryKind;
using journal::WriteOutcome;

// In milliseconds, like the entries' times. The product is 86,400,000 and still fits the int it is
// computed in.
constexpr std::int64_t kDay = 24 * 3600 * 1000;
// A whole second, since it ends in 000. The filter test relies on this: kStart + kDay + 500 lies
// in the same second as kStart + kDay, and kStart + kDay + 1000 in the next.
constexpr std::int64_t kStart = 1'790'000'000'000; // September 2026

// Makes an accepted write with plausible defaults, and tests then overwrite the fields they are
// about. Channels count from 0 here and the page shows them from 1; -1 stands for a command
// without a channel.
journal::WriteEntry write(std::int64_t timeMs, std::string command, int channel,
                          std::string user = "ana", std::int32_t serial = 1001) {
    journal::WriteEntry entry;
    entry.timeMs = timeMs;
    entry.user = std::move(user);
    entry.source = "PID page";
    entry.serialNumber = serial;
    entry.command = std::move(command);
    entry.channel = channel;
    entry.sent = "1 25.5";
    entry.outcome = WriteOutcome::Accepted;
    return entry;
}

// Formats in the machine's own time zone, so the expected text matches the page wherever the test
// runs.
QString localTime(std::int64_t timeMs) {
    return QDateTime::fromMSecsSinceEpoch(timeMs).toString("yyyy-MM-dd HH:mm:ss");
}

// Runs `visit` on the modal dialog named `name` once it shows, then closes it, so that a
// test goes on past a dialog's exec().
class WhenShown {
public:
    // Must be created before the click that opens the dialog, because that click returns only when
    // the dialog has closed. The timer goes on firing inside the dialog's own event loop, and that
    // is where the visit runs.
    WhenShown(const char* name, std::function<void(QDialog*)> visit) {
        // The lambda holds this, so the object has to stay where it is while the timer runs. When
        // the object goes, its timer goes with it and the connection ends.
        QObject::connect(&timer_, &QTimer::timeout, [this, name, visit] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Until the right dialog is active and visible the function just returns, and the
            // timer tries again 5 ms later. Another modal dialog is left alone.
            if (!dialog || dialog->objectName() != name || !dialog->isVisible()) return;
            // Stopped before the visit, so that a visit which runs events itself cannot be entered
            // a second time.
            timer_.stop();
            visit(dialog);
            seen = true;
            // A visit may already have closed the dialog, for instance by pressing its button.
            // Only a dialog still open is rejected, so the result of the visit's own action
            // stands.
            if (dialog->isVisible()) dialog->reject();
        });
        timer_.start(5);
    }
    // Lets a test prove that the dialog came up at all. Without this check, a dialog that never
    // opened could pass for one that was handled.
    bool seen = false;

private:
    QTimer timer_;
};

// The tests work the real widgets by their object names and check the result in the journal
// through a store of their own. The virtual controller's state is read and changed directly, past
// the program, so that a difference can be made without a write.
class JournalPageTest : public testing::UiFixture {
protected:
    // Opens the journal file in the test's data folder independently of the page. An ASSERT cannot
    // be used in a function that returns a value, so a failure is recorded and the null pointer is
    // still handed to the caller.
    std::unique_ptr<journal::JournalStore> store() {
        std::string error;
        auto opened = journal::JournalStore::Open(dataFolder, error);
        EXPECT_NE(opened, nullptr) << error;
        return opened;
    }
    void openPage() { find<QAction>("actJournal")->trigger(); }
    // The call is direct on the GUI thread, so it returns only after the click has been handled,
    // including any modal dialog it opened. A disabled button ignores the click.
    void press(const char* name) { QMetaObject::invokeMethod(find<QObject>(name), "click"); }
    QAbstractItemModel* timeline() { return find<QTableView>("tblJournalTimeline")->model(); }
    QString cell(int row, int column) { return timeline()->index(row, column).data().toString(); }
    // Reads column 3 of the rows loaded so far, newest first. A long timeline has more entries
    // than this until the rest has been fetched.
    QStringList commands() {
        QStringList out;
        for (int row = 0; row < timeline()->rowCount(); ++row)
            out << cell(row, 3);
        return out;
    }
    // The old selection is cleared first and each row is then added to it, so exactly the rows
    // named end up selected. The Rows flag widens the one cell given to its whole row.
    void selectRows(std::initializer_list<int> rows) {
        auto* view = find<QTableView>("tblJournalTimeline");
        view->clearSelection();
        for (int row : rows)
            view->selectionModel()->select(timeline()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // A failed ASSERT leaves only this helper. The test that called it goes on, with the failure
    // recorded.
    void connect() {
        openVirtualController();
        ASSERT_TRUE(pump([&] { return context->connected(); }));
    }
    // The simulator works on the same state, so it is read under the firmware's lock. Index 0 is
    // the first channel.
    float simKp() {
        std::lock_guard lock(simulator->firmware().stateLock());
        return simulator->firmware().device().channels[0].kp;
    }
    // Changes the coefficient inside the controller, past the connection, so the program sends no
    // write for it.
    void setSimKp(float kp) {
        std::lock_guard lock(simulator->firmware().stateLock());
        simulator->firmware().device().channels[0].kp = kp;
    }
    QString state() { return find<QLabel>("lblJournalState")->text(); }
    // The differing rows of the comparison dialog: field, then both sides.
    static QStringList differences(QDialog* dialog) {
        auto* table = dialog->findChild<QTableWidget*>("tblFlashCompare");
        // The first element joins the headings of columns 2 and 3. The comparison in a test
        // therefore also checks which image stands on which side.
        QStringList rows{table->horizontalHeaderItem(2)->text() + " | " +
                         table->horizontalHeaderItem(3)->text()};
        // The dialog's table may hold equal rows too. The flag in the first cell's UserRole marks
        // the ones that differ.
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 0)->data(Qt::UserRole).toBool())
                rows << table->item(row, 0)->text();
        return rows;
    }
    static QString kpText(float kp) { return QString::asprintf("%.4E", double(kp)); }
};

TEST_F(JournalPageTest, AStoreThatCannotBeOpenedSaysWhyOnThePage) {
    // The file exists but its 4096 characters are no journal. The temporary stream closes at the
    // end of this statement, so everything is on disk before the page opens it.
    std::ofstream(dataFolder + journal::kJournalFileName) << std::string(4096, 'x');
    openPage();
    auto* problem = find<QLabel>("lblJournalStore");
    // isHidden asks about the label itself. isVisible would also depend on whether its parents are
    // on the screen.
    EXPECT_FALSE(problem->isHidden());
    EXPECT_TRUE(problem->text().startsWith(
        "The journal " + QString::fromStdString(journal::JournalPath(dataFolder))))
        << problem->text().toStdString();
    EXPECT_EQ(find<QTableWidget>("tblJournalControllers")->rowCount(), 0);
    EXPECT_EQ(timeline()->rowCount(), 0);
    EXPECT_FALSE(find<QPushButton>("btnJournalSnapshot")->isEnabled());
}

TEST_F(JournalPageTest, ShowsTheControllersAndTheSelectedOnesTimelineNewestFirst) {
    {
        auto filled = store();
        // The two controllers are recorded a day apart, which puts 2002 above 1001 in the list.
        ASSERT_TRUE(filled->RecordController({1001, "KT7200 bench", "v2.340"}, kStart));
        ASSERT_TRUE(filled->RecordController({2002, "KT7200 line", "v2.334"}, kStart + kDay));
        // This entry fills every column of the timeline, including the value before, the status
        // and the read-back, so that the row can be compared cell by cell further down.
        journal::WriteEntry refused = write(kStart + 2000, "WritePidCoefficients", 1, "bo");
        refused.before = "1 20";
        refused.outcome = WriteOutcome::Refused;
        refused.status = 0x41;
        refused.readBack = "1 20";
        ASSERT_TRUE(filled->RecordWrites({write(kStart + 1000, "WriteSetpoint", -1), refused,
                                          write(kStart + 3000, "WriteSetpoint", 0, "ana", 2002)}));
        // The snapshot is recorded after the writes, but its time lies between those at 2000 and
        // 3000 ms. It has to appear above the refused write by its time and not by the order of
        // recording.
        ASSERT_NE(filled->RecordSnapshot({kStart + 2500, "ana", "Flash page", 1001, "backup"},
                                         {'0', '1'}),
                  0);
    }
    openPage();
    auto* controllers = find<QTableWidget>("tblJournalControllers");
    ASSERT_EQ(controllers->rowCount(), 2);
    EXPECT_EQ(controllers->item(0, 0)->text(), "2002") << "the last seen first";
    EXPECT_EQ(controllers->item(1, 1)->text(), "KT7200 bench");
    EXPECT_EQ(controllers->item(1, 2)->text(), "v2.340");
    EXPECT_EQ(controllers->item(1, 3)->text(), localTime(kStart));
    // The page starts with the first controller of the list selected, so only the one write of
    // 2002 is shown.
    EXPECT_EQ(commands(), QStringList{"WriteSetpoint"});

    controllers->selectRow(1);
    EXPECT_EQ(commands(),
              (QStringList{"Snapshot #1: backup", "WritePidCoefficients", "WriteSetpoint"}));
    // The cells of the refused write from left to right. Channel index 1 appears as 2, and status
    // 0x41 with four hex digits.
    const QStringList refusedRow{
        localTime(kStart + 2000),  "bo",  "PID page", "WritePidCoefficients", "2", "1 20", "1 25.5",
        "refused (status 0x0041)", "1 20"};
    for (int column = 0; column < refusedRow.size(); ++column)
        EXPECT_EQ(cell(1, column), refusedRow[column]) << column;
    EXPECT_EQ(cell(2, 4), "") << "a command without a channel";
    EXPECT_EQ(cell(2, 7), "accepted");

    // Written through a second store while the page is open. The page is expected to show it after
    // the refresh, without losing the selected controller.
    ASSERT_TRUE(store()->RecordWrites({write(kStart + 4000, "WriteOutputState", 0)}));
    press("btnJournalRefresh");
    EXPECT_EQ(controllers->item(1, 0)->text(), "1001") << "the selection stays";
    EXPECT_EQ(cell(0, 3), "WriteOutputState");
}

TEST_F(JournalPageTest, FiltersByKindChannelTimeAndUser) {
    {
        auto filled = store();
        ASSERT_TRUE(filled->RecordController({1001, "KT7200", "v2.340"}, kStart));
        // B and B2 lie half a second apart and the snapshot one second after B, so the time
        // filters can be checked to the second. C has no channel, and "bo" made only B and the
        // snapshot.
        ASSERT_TRUE(filled->RecordWrites({write(kStart, "A", 0), write(kStart + kDay, "B", 1, "bo"),
                                          write(kStart + kDay + 500, "B2", 0),
                                          write(kStart + 2 * kDay, "C", -1)}));
        ASSERT_NE(filled->RecordSnapshot({kStart + kDay + 1000, "bo", "Flash page", 1001, "backup"},
                                         {'0'}),
                  0);
    }
    openPage();
    struct Case {
        const char* name;
        std::function<void()> set;
        QStringList shown;
    };
    // Each case sets one filter and names the rows that must remain, newest first. Entry 2 of the
    // channel box stands for channel index 1, so only B passes.
    const Case cases[] = {
        {"writes",
         [&] { find<QComboBox>("cbJournalKind")->setCurrentIndex(1); },
         {"C", "B2", "B", "A"}},
        {"snapshots",
         [&] { find<QComboBox>("cbJournalKind")->setCurrentIndex(2); },
         {"Snapshot #1: backup"}},
        {"channel 2", [&] { find<QComboBox>("cbJournalChannel")->setCurrentIndex(2); }, {"B"}},
        {"from",
         [&] {
             find<QDateTimeEdit>("dtJournalFrom")
                 ->setDateTime(QDateTime::fromMSecsSinceEpoch(kStart + kDay));
             find<QCheckBox>("chkJournalFrom")->setChecked(true);
         },
         {"C", "Snapshot #1: backup", "B2", "B"}},
        {"to",
         [&] {
             // The limit is the second in which B falls. B2, 500 ms later, still belongs to it,
             // while the snapshot at 1000 ms is already outside.
             find<QDateTimeEdit>("dtJournalTo")
                 ->setDateTime(QDateTime::fromMSecsSinceEpoch(kStart + kDay));
             find<QCheckBox>("chkJournalTo")->setChecked(true);
         },
         {"B2", "B", "A"}}, // the whole second named
        {"user",
         [&] {
             find<QLineEdit>("edJournalUser")->setText("bo");
             // setText does not emit editingFinished, so the signal is sent by hand to make the
             // page apply the name.
             QMetaObject::invokeMethod(find<QLineEdit>("edJournalUser"), "editingFinished");
         },
         {"Snapshot #1: backup", "B"}},
    };
    for (const Case& c : cases) {
        // All filters go back to their neutral setting before the next one is set, so that no case
        // is narrowed by the one before it.
        find<QComboBox>("cbJournalKind")->setCurrentIndex(0);
        find<QComboBox>("cbJournalChannel")->setCurrentIndex(0);
        find<QCheckBox>("chkJournalFrom")->setChecked(false);
        find<QCheckBox>("chkJournalTo")->setChecked(false);
        find<QLineEdit>("edJournalUser")->clear();
        QMetaObject::invokeMethod(find<QLineEdit>("edJournalUser"), "editingFinished");
        c.set();
        EXPECT_EQ(commands(), c.shown) << c.name;
    }
}

TEST_F(JournalPageTest, AStoredImageThatIsNoParameterImageIsNamedAndNotCompared) {
    {
        auto filled = store();
        ASSERT_TRUE(filled->RecordController({1001, "KT7200", "v2.340"}, kStart));
        // The two images must not be the same. 1000 leaves a remainder of 6 when divided by 7, so
        // the third byte differs between the two times.
        for (std::int64_t at : {kStart, kStart + 1000})
            ASSERT_NE(filled->RecordSnapshot({at, "ana", "Flash page", 1001, "backup"},
                                             {'0', '1', static_cast<std::uint8_t>(at % 7)}),
                      0);
    }
    openPage();
    selectRows({0, 1});
    press("btnJournalCompare");
    // Neither image can be decoded. The message names the older snapshot, with its length of three
    // characters.
    EXPECT_EQ(state(), "Cannot compare: snapshot #1 is no parameter image of either firmware "
                       "generation (3 characters)");
}

TEST_F(JournalPageTest, ALongTimelineOpensWithItsNewestPageAndFetchesTheRestOnDemand) {
    {
        auto filled = store();
        ASSERT_TRUE(filled->RecordController({1001, "KT7200", "v2.340"}, kStart));
        std::vector<journal::WriteEntry> writes;
        // One write a minute, so W449 is the newest and W0 the oldest.
        for (int i = 0; i < 450; ++i)
            writes.push_back(write(kStart + i * 60000, "W" + std::to_string(i), 0));
        ASSERT_TRUE(filled->RecordWrites(writes));
    }
    openPage();
    QAbstractItemModel* model = timeline();
    // Only the first 200 rows are loaded on opening, and the model must offer the others through
    // canFetchMore.
    EXPECT_EQ(model->rowCount(), 200);
    EXPECT_EQ(cell(0, 3), "W449");
    // Asks until the model has nothing left, so the test does not depend on how many rows each
    // fetch adds.
    while (model->canFetchMore({}))
        model->fetchMore({});
    EXPECT_EQ(model->rowCount(), 450);
    EXPECT_EQ(cell(449, 3), "W0");
}

TEST_F(JournalPageTest, DisconnectedTheControllerActionsAreOffButSnapshotsStillCompare) {
    openPage();
    EXPECT_EQ(state(), "not connected");
    // These three actions read or write the controller itself, so they need a connection.
    for (const char* name : {"btnJournalSnapshot", "btnJournalCompareNow", "btnJournalRestore"})
        EXPECT_FALSE(find<QPushButton>(name)->isEnabled()) << name;

    // The page is already open when the connection is made and has to switch its buttons on
    // without being opened again.
    connect();
    EXPECT_TRUE(find<QPushButton>("btnJournalSnapshot")->isEnabled());
    EXPECT_EQ(state(), "");
}

TEST_F(JournalPageTest, SnapshotKeepsTheControllersImageAndShowsItInItsTimeline) {
    connect();
    openPage();
    press("btnJournalSnapshot");
    EXPECT_EQ(state(), "Snapshot #1 of controller 1234 recorded");
    EXPECT_EQ(find<QTableWidget>("tblJournalControllers")->item(0, 0)->text(), "1234");
    EXPECT_EQ(commands(), QStringList{"Snapshot #1: Snapshot action"});

    const auto kept = store()->ReadSnapshot(1);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->event.reason, "Snapshot action");
    EXPECT_EQ(kept->event.source, "Journal page");
    EXPECT_EQ(kept->event.serialNumber, 1234);
    // The image is stored as bytes but is really text, and the dump functions take it as a string.
    const std::string dump(kept->image.begin(), kept->image.end());
    EXPECT_TRUE(protocol::CheckDump(dump, protocol::kGeneration334).ok());
    // Compares the decoded first PID coefficient with the simulator's own state, so the whole way
    // from the controller through the store and back is covered.
    EXPECT_EQ(protocol::DecodeDump(dump, protocol::kGeneration334).image.pid[0], simKp());
}

TEST_F(JournalPageTest, ACancelledSnapshotRecordsNothing) {
    connect();
    openPage();
    // The controller cannot send its image until the read has been cancelled.
    std::unique_lock holdController(simulator->firmware().stateLock());
    WhenShown cancel("dlgImageRead", [&](QDialog* dialog) {
        // The dialog's first push button is taken as its cancel button. A second button in that
        // dialog would make this search ambiguous.
        dialog->findChild<QPushButton*>()->click();
        // Released only after the click, so the read cannot finish first. The timer runs on the
        // thread that took the lock, and a mutex must be unlocked by the thread that holds it.
        holdController.unlock();
    });
    press("btnJournalSnapshot");
    EXPECT_TRUE(cancel.seen);
    EXPECT_EQ(state(), "Snapshot cancelled: nothing was recorded");
    // Not even the controller is recorded, so the snapshot must not put it into the store before
    // the image has been read.
    EXPECT_TRUE(store()->Controllers().empty());
    EXPECT_EQ(timeline()->rowCount(), 0);
}

TEST_F(JournalPageTest, ALineLostDuringTheReadClosesItWithoutAMessageOfItsOwn) {
    connect();
    openPage();
    // Holding the state lock keeps the read unfinished, so the loss is certain to arrive while the
    // dialog is open.
    std::unique_lock holdController(simulator->firmware().stateLock());
    WhenShown hangUp("dlgImageRead", [&](QDialog*) {
        // The signal is sent by hand while the simulator keeps running. The test covers how the
        // page reacts to the loss, not how a loss is detected.
        emit context->connectionLost("Connection lost");
        holdController.unlock();
    });
    press("btnJournalSnapshot");
    EXPECT_TRUE(hangUp.seen);
    EXPECT_EQ(state(), "");
    EXPECT_TRUE(store()->Controllers().empty());
}

TEST_F(JournalPageTest, TwoSnapshotsShowTheFieldsThatChangedBetweenThem) {
    connect();
    openPage();
    const float kp = simKp();
    press("btnJournalSnapshot");
    // The change falls between the two snapshots, so the images differ in this one coefficient and
    // in the checksum computed over them.
    setSimKp(kp + 1.0f);
    press("btnJournalSnapshot");
    // Row 0 is the newer snapshot and row 1 the older. The comparison must still put #1 on the
    // left.
    selectRows({0, 1});
    QStringList shown;
    // The table is read during the visit, while the dialog is still open, and copied into a
    // variable that outlives it.
    WhenShown view("dlgFlashCompare", [&](QDialog* dialog) { shown = differences(dialog); });
    press("btnJournalCompare");
    EXPECT_EQ(shown, (QStringList{"Snapshot #1 | Snapshot #2", "edPID1334", "edChecksum334"}));
    EXPECT_EQ(state(), "2 fields differ between snapshots #1 and #2");
}

TEST_F(JournalPageTest, ASnapshotComparesWithTheControllerNow) {
    connect();
    openPage();
    const float kp = simKp();
    press("btnJournalSnapshot");
    // The snapshot keeps the old value and the controller now has the new one. That gives two
    // differing fields: the coefficient and the checksum.
    setSimKp(kp + 1.0f);
    selectRows({0});
    QStringList shown;
    QString summary;
    WhenShown view("dlgFlashCompare", [&](QDialog* dialog) {
        shown = differences(dialog);
        summary = dialog->findChild<QLabel*>("lblCompareSummary")->text();
    });
    press("btnJournalCompareNow");
    EXPECT_EQ(shown, (QStringList{"Snapshot #1 | Controller", "edPID1334", "edChecksum334"}));
    EXPECT_TRUE(summary.startsWith("2 of ")) << summary.toStdString();
}

TEST_F(JournalPageTest, RestoreThisWritesTheSnapshotBackThroughTheRestore) {
    // Started before the connection is made, so that the journal is there for the restore's
    // writes, which are looked up at the end.
    context->startJournal();
    connect();
    openPage();
    const float kp = simKp();
    press("btnJournalSnapshot");
    // Moves the controller away from the snapshot. Otherwise the final comparison of the
    // coefficient would hold even if the restore wrote nothing.
    setSimKp(kp + 1.0f);
    selectRows({0});
    {
        // Answers every message box with Yes and keeps the texts. The first must be the page's own
        // question and the last the report of the restore's success.
        testing::MessageBoxLog boxes(QMessageBox::Yes);
        press("btnJournalRestore");
        EXPECT_TRUE(boxes.texts.first().startsWith("Restore this | Write snapshot #1 ("));
        EXPECT_EQ(boxes.texts.last(), "Restore FLASH | Congratulations!\nConfiguration file was "
                                      "successfully stored into controller.");
    }
    EXPECT_FLOAT_EQ(simKp(), kp);
    EXPECT_EQ(state(), "snapshot #1 restored into the controller");
    // Entries may still be on their way to the store, so they are flushed before a second store
    // reads the file.
    context->journal()->Flush();
    // Snapshot #2 is what the restore replaced, #3 the image it wrote (#1's, stored once).
    journal::TimelineQuery everyWrite;
    everyWrite.kind = EntryKind::Write;
    everyWrite.limit = 0;
    const auto writes = store()->Timeline(everyWrite);
    // The entry is found by its command, since its place among the other writes is not fixed here.
    const auto restore = std::find_if(writes.begin(), writes.end(), [](const auto& entry) {
        return entry.write.command == "Restore";
    });
    ASSERT_NE(restore, writes.end());
    EXPECT_EQ(restore->write.source, "Journal page");
    EXPECT_EQ(restore->write.outcome, WriteOutcome::Accepted);
    // rfind with position 0 tests for a prefix. The hash after it is not compared; the images
    // themselves are compared at the end.
    EXPECT_EQ(restore->write.sent.rfind("snapshot 3 sha256 ", 0), 0u) << restore->write.sent;
    EXPECT_EQ(restore->write.before.value_or("").rfind("snapshot 2 sha256 ", 0), 0u);
    EXPECT_EQ(store()->ReadSnapshot(3)->image, store()->ReadSnapshot(1)->image);
}

// The page's own question is answered Yes and the restore's question about the other controller
// No. The refusal must then reach the page, with nothing written to the controller or to the
// journal.
TEST_F(JournalPageTest, ARestoreOfAnotherControllersSnapshotDeclinedIsShownAsRefused) {
    context->startJournal();
    connect();
    openPage();
    press("btnJournalSnapshot");
    {
        auto filled = store();
        // The foreign image is made from the controller's own, so it is valid apart from the
        // changed text. It is recorded under serial number 1234 and so appears in this
        // controller's timeline.
        auto own = filled->ReadSnapshot(1);
        ASSERT_TRUE(own.has_value());
        std::string foreign(own->image.begin(), own->image.end());
        foreign.replace(6, 4, "4142"); // "AB" at the start of the info text
        // The edit makes the old checksum wrong. Without a new one, the restore could stop at a
        // damaged image and never get to the question about the other controller.
        protocol::StoreDumpChecksum(foreign, protocol::kGeneration334);
        ASSERT_EQ(filled->RecordSnapshot({kStart, "bo", "kt7200 snapshot", 1234, "kt7200 snapshot"},
                                         {foreign.begin(), foreign.end()}),
                  2);
    }
    find<QComboBox>("cbJournalKind")->setCurrentIndex(2); // the page reads the store again
    // The controller gets a value that differs from snapshot #2, so a restore that went through in
    // spite of the No would show.
    const float kp = simKp() + 1.0f;
    setSimKp(kp);
    ASSERT_EQ(commands().last(), "Snapshot #2: kt7200 snapshot");
    selectRows({timeline()->rowCount() - 1});
    {
        testing::MessageBoxLog boxes(QMessageBox::No); // the restore's question: another unit
        // The call returns the answerer that was set before, which has to be put back after the
        // click or later questions would be answered Yes as well.
        const auto userAnswer = ui::SetQuestionAnswerer(
            [](const ui::Question&) { return QMessageBox::Yes; }); // "Restore this"
        press("btnJournalRestore");
        ui::SetQuestionAnswerer(userAnswer);
    }
    EXPECT_EQ(state(), "Restore refused: restore cancelled: the file is from another controller");
    EXPECT_FLOAT_EQ(simKp(), kp);
    // Without the flush an empty list could simply mean that the entries had not been stored yet.
    context->journal()->Flush();
    journal::TimelineQuery writes;
    writes.kind = EntryKind::Write;
    EXPECT_TRUE(store()->Timeline(writes).empty()) << "nothing was sent";
}

} // namespace
} // namespace kt
