// The desktop program records what the user writes from its pages, named by the page.

#include "../journal/tracker_recording_sink.h"
#include "ui_fixture.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>

namespace kt {
namespace {

// The sink outlives the window, which may still hand it a write as it closes.
class JournalHookTest : public testing::UiFixture {
protected:
    testing::RecordingSink sink;
};

TEST_F(JournalHookTest, ATerminalWriteIsRecordedAsTheTerminalPagesWithItsReadBack) {
    context->connection().RecordJournal(&sink);
    openVirtualController();
    ASSERT_TRUE(pump([&] { return !sink.controllers().empty(); }));
    find<QAction>("actTerminal")->trigger();
    auto* line = find<QLineEdit>("EditSend");
    for (const char* command : {"4B 00 00 01", "4B"}) {
        line->setText(command);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(line, &enter);
    }
    const std::vector<journal::WriteEntry> writes = sink.writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].command, "WriteCommSettings");
    EXPECT_EQ(writes[0].source, "Terminal page");
    EXPECT_EQ(writes[0].sent, "0 0 1");
    EXPECT_EQ(writes[0].readBack, "0 0 1");
    EXPECT_EQ(writes[0].serialNumber, sink.controllers()[0].serialNumber);
}

} // namespace
} // namespace kt
