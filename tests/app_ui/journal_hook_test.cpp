// The desktop program records what the user writes from its pages, named by the page.

#include "../journal/tracker_recording_sink.h"
#include "ui_fixture.h"

#include "journal/journal_store.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStatusBar>

#include <fstream>

namespace kt {
namespace {

// Types a command into the terminal page and sends it.
void SendFromTerminal(QLineEdit* line, const char* command) {
    // The text is replaced whole, so nothing typed earlier is sent along. sendEvent delivers the
    // key directly, and the line has handled it when this function returns.
    line->setText(command);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(line, &enter);
}

// The sink outlives the window, which may still hand it a write as it closes.
class JournalHookTest : public testing::UiFixture {
protected:
    testing::RecordingSink sink;
};

TEST_F(JournalHookTest, ATerminalWriteIsRecordedAsTheTerminalPagesWithItsReadBack) {
    // Attached before the port is opened, so that the sink is also told which controller answered.
    context->connection().RecordJournal(&sink);
    openVirtualController();
    ASSERT_TRUE(pump([&] { return !sink.controllers().empty(); }));
    find<QAction>("actTerminal")->trigger();
    // With parameters 4B writes the settings, and bare 4B reads them. Two commands therefore give
    // one entry: the first fills its sent text, the second its readBack.
    for (const char* command : {"4B 00 00 01", "4B"})
        SendFromTerminal(find<QLineEdit>("EditSend"), command);
    const std::vector<journal::WriteEntry> writes = sink.writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].command, "WriteCommSettings");
    EXPECT_EQ(writes[0].source, "Terminal page");
    // Values are recorded as numbers, not as typed: "00 00 01" becomes "0 0 1".
    EXPECT_EQ(writes[0].sent, "0 0 1");
    EXPECT_EQ(writes[0].readBack, "0 0 1");
    // The serial number is what links a write to its controller.
    EXPECT_EQ(writes[0].serialNumber, sink.controllers()[0].serialNumber);
}

TEST_F(JournalHookTest, TheProgramsJournalKeepsTheControllerAndItsWrites) {
    context->startJournal();
    ASSERT_NE(context->journal(), nullptr);
    openVirtualController();
    find<QAction>("actTerminal")->trigger();
    // The write waits for its read-back before it is handed over.
    for (const char* command : {"4B 00 00 01", "4B"})
        SendFromTerminal(find<QLineEdit>("EditSend"), command);
    // Flushed before the same folder is opened through a second store, which sees only what has
    // reached the file.
    context->journal()->Flush();

    std::string error;
    const auto store = journal::JournalStore::Open(dataFolder, error);
    ASSERT_TRUE(store) << error;
    const auto controllers = store->Controllers();
    ASSERT_EQ(controllers.size(), 1u);
    // The default filter is used, and the single row shows that the bare read did not become an
    // entry of its own.
    const auto timeline = store->Timeline({});
    ASSERT_EQ(timeline.size(), 1u);
    EXPECT_EQ(timeline[0].write.command, "WriteCommSettings");
    EXPECT_EQ(timeline[0].write.source, "Terminal page");
    EXPECT_EQ(timeline[0].write.serialNumber, controllers[0].controller.serialNumber);
}

TEST_F(JournalHookTest, ADamagedJournalIsNamedOnceAndTheControllerStillAnswers) {
    // The temporary stream closes at the end of this statement, so all 4096 bytes are in the file
    // before the journal tries to open it.
    std::ofstream(dataFolder + journal::kJournalFileName) << std::string(4096, 'x');
    context->startJournal();
    EXPECT_EQ(context->journal(), nullptr);
    // The journal is already null here, but the message may reach the status bar later, hence the
    // wait.
    ASSERT_TRUE(pump([&] { return !window->statusBar()->currentMessage().isEmpty(); }));
    const QString shown = window->statusBar()->currentMessage();
    EXPECT_TRUE(shown.contains("damaged") && shown.contains("the journal is off"))
        << shown.toStdString();
    // Connecting now runs with a null journal, which must not stop the controller from being
    // identified.
    openVirtualController();
    EXPECT_TRUE(context->connected());
}

} // namespace
} // namespace kt
