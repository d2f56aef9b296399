// The program page on the virtual controller: reading, editing and writing lines, the
// question before unwritten edits are replaced, a refused write, program files across
// slots, a damaged file, and the profile's marks.

#include "message_box_log.h"
#include "regulation/program_device.h"
#include "regulation/ui/program_page.h"
#include "regulation/ui/program_profile_view.h"
#include "ui_fixture.h"

#include <QAction>
#include <QChartView>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <thread>

namespace kt {
namespace {

using regulation::ProgramColumn;
using regulation::ProgramRow;

// Drives the page through its models and buttons. The helpers use ASSERT, which on failure leaves
// only the helper, so the test itself goes on after a failed step.
class ProgramPageTest : public testing::UiFixture {
protected:
    // Closing with unwritten edits asks; the tests close anyway.
    void TearDown() override {
        // The answer must be in place before the base class closes the window, and stay until it
        // has.
        testing::MessageBoxLog yes(QMessageBox::Yes);
        UiFixture::TearDown();
    }
    // Looked up on each call, because some tests close the window and create another; a stored
    // pointer would then dangle.
    ui::ProgramPage* page() { return find<ui::ProgramPage>("TabProgram"); }
    QAbstractItemModel* grid(int program) {
        return find<QTableView>(QString("gridProgram%1").arg(program).toUtf8().constData())
            ->model();
    }
    // Returns the editor's own row, not the text of the grid, so a check sees the state after the
    // latest edit or write. An invalid line throws from at().
    const ProgramRow& row(int program, int line) {
        return page()->editor().Slot(program).rows.at(std::size_t(line));
    }
    // Opens the page on `program` and waits until its lines are read.
    void showProgram(int program) {
        ui::ShowProgramPage(*window, program);
        // All three conditions are needed: the page is also idle before the read begins, and the
        // tab may still be on another program.
        ASSERT_TRUE(pump([&] {
            return !page()->Busy() && page()->ActiveProgram() == program &&
                   page()->editor().Slot(program).loaded;
        }));
    }
    // Goes through the model's setData as typing in a cell does, so the value is checked and
    // converted on the way. A refused value fails here; tests of refusals call setData themselves.
    void edit(int program, int line, ProgramColumn column, const QVariant& value) {
        QAbstractItemModel* model = grid(program);
        ASSERT_TRUE(model->setData(model->index(line, int(column)), value, Qt::EditRole));
    }
    // The line buttons act on the current cell's row, so a line must be selected before
    // btSavePrgLine is clicked.
    void select(int program, int line) {
        auto* view = find<QTableView>(QString("gridProgram%1").arg(program).toUtf8().constData());
        view->setCurrentIndex(view->model()->index(line, 2));
    }
    // Waits until the exchange begun by the button is over. Clicks that raise a question, or that
    // are checked while the page is busy, are invoked directly in the tests instead.
    void click(const char* name) {
        QMetaObject::invokeMethod(find<QObject>(name), "click");
        ASSERT_TRUE(pump([&] { return !page()->Busy(); }));
    }
    // Writes a line straight to the controller, past the page. It must run before the program is
    // shown, or the page needs a refresh to see it. Starting from a filler row gives the fields
    // not set here their usual values.
    void store(int program, int line, int mode, float value, int time, int next, int nextLine) {
        ProgramRow r = regulation::FillerRow(program, line);
        r.Mode = mode;
        r.Val = value;
        r.Time = unsigned(time);
        r.NextProgNum = next;
        r.NextProgLine = nextLine;
        ASSERT_TRUE(regulation::WriteProgramLine(context->device(), program, r).ok);
    }
    QString stateText() { return find<QLabel>("lblProgramState")->text(); }
};

TEST_F(ProgramPageTest, LinesAreReadEditedAndWrittenOneOrAllAndTheProgramMarkedValid) {
    openVirtualController();
    showProgram(0);
    auto* pages = find<QTabWidget>("PageProgram");
    EXPECT_EQ(pages->tabToolTip(3), "Program 3: not valid");
    EXPECT_TRUE(regulation::IsEmptyLine(row(0, 2)));

    // A text with a decimal comma is taken as 301.5; the time and the numbers below are given as
    // integers.
    edit(0, 2, ProgramColumn::Val, "301,5");
    edit(0, 2, ProgramColumn::Time, 60);
    edit(0, 2, ProgramColumn::Mode, 3);
    edit(0, 2, ProgramColumn::NextProgNum, 15);
    edit(0, 2, ProgramColumn::NextProgLine, 0);
    EXPECT_TRUE(row(0, 2).IsChanged);
    // 70000 does not fit the 16-bit time. The model refuses it and the earlier 60 stays in the
    // cell.
    EXPECT_FALSE(grid(0)->setData(grid(0)->index(2, int(ProgramColumn::Time)), "70000"));
    EXPECT_TRUE(stateText().contains("Time must be a whole number from 0 to 65535"));
    select(0, 2);
    EXPECT_TRUE(find<QToolButton>("btSavePrgLine")->isEnabled());
    click("btSavePrgLine");
    EXPECT_FALSE(row(0, 2).IsChanged);
    EXPECT_EQ(row(0, 2).StateImage, regulation::kStateImageTarget)
        << "a jump to program 15 is in range";
    // Reads the line from the controller past the page, so it proves what was stored and not just
    // what the grid shows.
    const regulation::LineResult stored = regulation::ReadProgramLine(context->device(), 0, 2);
    // 301.5 has an exact float value, so it comes back unchanged and can be compared directly.
    EXPECT_EQ(stored.stored.Val, 301.5);
    EXPECT_EQ(stored.stored.NextProgNum, 15);
    // With the line written, there is no edit left for the button to save.
    EXPECT_FALSE(find<QToolButton>("btSavePrgLine")->isEnabled());

    edit(0, 0, ProgramColumn::Mode, 4);
    edit(0, 0, ProgramColumn::Val, 1.5);
    edit(0, 0, ProgramColumn::Time, 5);
    edit(0, 0, ProgramColumn::NextProgNum, 0);
    edit(0, 0, ProgramColumn::NextProgLine, 1);
    edit(0, 1, ProgramColumn::Mode, 7);
    edit(0, 1, ProgramColumn::NextProgNum, 0);
    edit(0, 1, ProgramColumn::NextProgLine, 0);
    click("BtnSave");
    EXPECT_EQ(page()->editor().Unwritten(0), 0);
    EXPECT_TRUE(stateText().startsWith("Program 0: 2 lines written; marked valid."))
        << stateText().toStdString();
    EXPECT_EQ(pages->tabToolTip(0), "Program 0: valid");
    // Asks the controller itself, since the tool tip could be changed without the mark having been
    // written.
    EXPECT_EQ(regulation::QueryProgramValid(context->device(), 0), true);

    // The program written runs on the controller.
    ASSERT_TRUE(context->device().SetRegulationMode(0, protocol::kModeProgram, 0.0f, 2));
    ASSERT_TRUE(pump([&] {
        std::lock_guard lock(simulator->firmware().stateLock());
        return simulator->firmware().device().channels[0].outputVoltage == 1.5;
    }));
}

TEST_F(ProgramPageTest, UnwrittenEditsAskBeforeTheyAreLeftOrReplaced) {
    openVirtualController();
    showProgram(0);
    edit(0, 4, ProgramColumn::Time, 30);
    auto* pages = find<QTabWidget>("PageProgram");
    {
        // Answers No to every question in this block, so each of the four actions must leave
        // things as they are.
        testing::MessageBoxLog no(QMessageBox::No);
        pages->setCurrentIndex(1);
        EXPECT_EQ(pages->currentIndex(), 0);
        QMetaObject::invokeMethod(find<QObject>("BtnRefresh"), "click");
        QMetaObject::invokeMethod(find<QObject>("btCloseCOM"), "click");
        EXPECT_FALSE(window->close()) << "the program stays open";
        // One question each for changing the tab, refreshing, disconnecting and closing the
        // window.
        EXPECT_EQ(no.texts.size(), 4) << no.Joined();
        EXPECT_TRUE(no.texts[0].contains("Program 0 has 1 edited lines not written"));
    }
    EXPECT_FALSE(page()->Busy()) << "no reread";
    EXPECT_TRUE(context->connected()) << "the connection stays open";
    EXPECT_EQ(row(0, 4).Time, 30u);
    {
        testing::MessageBoxLog yes(QMessageBox::Yes);
        // With Yes the tab changes and program 1 is read, but the edit in program 0 is not thrown
        // away.
        pages->setCurrentIndex(1);
        ASSERT_TRUE(pump([&] { return !page()->Busy() && page()->editor().Slot(1).loaded; }));
    }
    EXPECT_EQ(row(0, 4).Time, 30u) << "the edit is kept in its grid";
    EXPECT_EQ(find<QTabWidget>("PageProgram")->currentIndex(), 1);
}

TEST_F(ProgramPageTest, AWriteThatGetsNoAnswerStaysMarkedWithTheReason) {
    closeWindow();
    // The long measurement keeps the controller from answering for the rest of the test.
    createWindow({.firmware = 340, .zmeterSeconds = 600});
    openVirtualController();
    showProgram(2);
    edit(2, 0, ProgramColumn::Val, 0);
    edit(2, 0, ProgramColumn::Time, 10);
    edit(2, 0, ProgramColumn::Mode, 0);
    edit(2, 0, ProgramColumn::NextProgNum, 2);
    edit(2, 0, ProgramColumn::NextProgLine, 0);
    select(2, 0);
    // Started only after the program is read and edited, because showProgram needs answers; from
    // here on a write can only run out of time.
    ASSERT_TRUE(context->device().StartZMeasurement(0, 0, 0)); // silent from now on
    click("btSavePrgLine");
    // The line keeps its changed mark, so the edit is not lost and can be written again.
    EXPECT_TRUE(row(2, 0).IsChanged);
    EXPECT_EQ(page()->editor().Slot(2).failures[0], "no reply from the controller");
    // Column 8 of the grid shows the failure kept for that line.
    EXPECT_EQ(grid(2)->index(0, 8).data().toString().toStdString(), "no reply from the controller");
    EXPECT_EQ(stateText().toStdString(),
              "Line 0 of program 2 was not written: no reply from the controller");
}

TEST_F(ProgramPageTest, AProgramSavedFromOneSlotLoadsIntoAnotherAndABadFileChangesNothing) {
    openVirtualController();
    for (int line = 0; line < 30; ++line)
        store(3, line, 3, 290.0f + float(line), 10, 3, line + 1);
    store(3, 10, 3, 300.5f, 60, 3, 0);
    store(3, 20, 4, 2.5f, 30, 5, 1);
    showProgram(3);
    const std::string folder = dataFolder + "files/";
    std::filesystem::create_directories(folder);
    const QString saved = QString::fromStdString(folder + "p3.csv");
    ASSERT_TRUE(page()->SaveProgramAs(saved));

    showProgram(7);
    {
        testing::MessageBoxLog boxes;
        ASSERT_TRUE(page()->OpenProgramFile(saved)) << boxes.Joined();
        EXPECT_TRUE(boxes.texts.isEmpty());
    }
    // A jump within the saved program follows it into the new slot, from 3 to 7, with its line
    // kept.
    EXPECT_EQ(row(7, 10).NextProgNum, 7);
    EXPECT_EQ(row(7, 10).NextProgLine, 0);
    // The jump to the other program does not keep its 5: it comes back as 15.
    EXPECT_EQ(row(7, 20).NextProgNum, 15);
    EXPECT_EQ(row(7, 20).Val, 2.5);
    EXPECT_TRUE(row(7, 5).IsChanged);
    EXPECT_EQ(row(7, 5).StateImage, -1);
    EXPECT_FALSE(row(7, 40).IsChanged) << "an empty line of the file leaves the line alone";
    // Just the 30 stored lines count as edits; the empty rest of the file has marked nothing.
    EXPECT_EQ(page()->editor().Unwritten(7), 30);

    const std::string bad = folder + "bad.csv";
    std::ofstream(bad) << "PROGRAMNUM,LINENUM,VAL,TIME,MODE,NEXTPROGNUM,NEXTPROGLINE,STATEIMAGE,"
                          "ISCHANGED\n3,0,290,10,3,3,1,117,1\n3,1,290,10,9,3,1,117,1\n";
    testing::MessageBoxLog boxes;
    // The first data row is well formed, yet the file is refused as a whole.
    EXPECT_FALSE(page()->OpenProgramFile(QString::fromStdString(bad)));
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith("Bad prg file | "));
    EXPECT_TRUE(boxes.texts[0].contains("line 3: MODE 9 is not a mode")) << boxes.Joined();
    EXPECT_EQ(row(7, 10).NextProgNum, 7) << "nothing changed";
}

TEST_F(ProgramPageTest, LinesNotReadShowNoValuesAndAreNeverSavedToAFile) {
    openVirtualController();
    store(3, 4, 3, 300.0f, 60, 3, 5);
    // Another thread's long operation: every exchange of the page is refused at once.
    context->device().BeginLongOperation("Z measurement", std::thread::id{});
    ui::ShowProgramPage(*window, 3);
    // The slot counts as loaded once the read has run through, even though every line in it was
    // refused; loaded does not mean that the rows hold values.
    ASSERT_TRUE(pump([&] { return !page()->Busy() && page()->editor().Slot(3).loaded; }));
    // Ended before the checks, so the refusals below come from the unread rows and not from a busy
    // device.
    context->device().EndLongOperation();
    EXPECT_TRUE(stateText().startsWith("Program 3: lines 0, 1, 2, 3, 4, 5,"))
        << stateText().toStdString();
    const QModelIndex value = grid(3)->index(4, int(ProgramColumn::Val));
    EXPECT_EQ(value.data().toString(), "") << "no placeholder shown as a value";
    EXPECT_EQ(grid(3)->index(4, int(ProgramColumn::Mode)).data().toString(), "");
    // An unread cell is closed twice over, by its flags for the view and in setData for direct
    // calls; an edit would otherwise mix typed values with unknown ones.
    EXPECT_FALSE(grid(3)->flags(value) & Qt::ItemIsEditable);
    EXPECT_FALSE(grid(3)->setData(value, "290"));
    const QString profile = find<ui::ProgramProfileView>("ProgramProfile")->Summary();
    // Empty would be a statement about the program, while all that is known is that its lines were
    // not read.
    EXPECT_TRUE(profile.contains("not read") && !profile.contains("empty"))
        << profile.toStdString();

    const QString path = QString::fromStdString(dataFolder + "unread.csv");
    {
        testing::MessageBoxLog boxes;
        // Saving is refused before a file is created, so no incomplete program is left on disk.
        EXPECT_FALSE(page()->SaveProgramAs(path));
        ASSERT_EQ(boxes.texts.size(), 1) << boxes.Joined();
        EXPECT_TRUE(boxes.texts[0].startsWith("Save program as | Program 3 was not saved: lines "
                                              "0, 1, 2,"))
            << boxes.Joined();
    }
    EXPECT_FALSE(std::filesystem::exists(path.toStdString()));

    click("BtnRefresh");
    EXPECT_EQ(stateText(), "Program 3 read.");
    // The same cell now shows the stored 300, and with all lines read the program can be saved.
    EXPECT_EQ(grid(3)->index(4, int(ProgramColumn::Val)).data().toString(), "300.00");
    EXPECT_TRUE(page()->SaveProgramAs(path));
}

TEST_F(ProgramPageTest, ARefusedCellIsNamedByProgramLineAndColumn) {
    openVirtualController();
    showProgram(1);
    // A grouped number, letters and an empty text: none may be turned into some nearby number or
    // zero.
    for (const char* typed : {"1.000,5", "abc", ""}) {
        EXPECT_FALSE(grid(1)->setData(grid(1)->index(6, int(ProgramColumn::Val)), typed));
        EXPECT_TRUE(stateText().startsWith("Program 1, line 6, Val: "))
            << stateText().toStdString();
        // A refused text must not mark the line, or an unchanged line would later count as an
        // unwritten edit.
        EXPECT_FALSE(row(1, 6).IsChanged);
    }
    edit(1, 6, ProgramColumn::Val, "90,5");
    EXPECT_EQ(row(1, 6).Val, 90.5);
}

TEST_F(ProgramPageTest, TheProfileMarksACycleAndAJumpToAnEmptyLine) {
    openVirtualController();
    store(4, 0, 3, 300.0f, 60, 4, 1);
    store(4, 1, 4, 2.0f, 30, 4, 0);
    store(5, 0, 2, 280.0f, 10, 5, 1);
    showProgram(4);
    auto* profile = find<ui::ProgramProfileView>("ProgramProfile");
    ASSERT_EQ(profile->MarkTexts().size(), 1);
    EXPECT_TRUE(profile->MarkTexts()[0].contains("cycle: back to program 4, line 0 every 0:01:30"))
        << profile->MarkTexts()[0].toStdString();

    showProgram(5);
    ASSERT_EQ(profile->MarkTexts().size(), 1);
    EXPECT_TRUE(profile->MarkTexts()[0].contains(
        "program 5, line 0 jumps to program 5, line 1, which is empty"));
    EXPECT_TRUE(profile->Summary().contains("broken jump")) << profile->Summary().toStdString();

    edit(5, 1, ProgramColumn::Mode, 7); // the edit shows at once, before it is written
    // Mode 7 turns the empty line into a stop, so the jump now leads somewhere and its mark goes.
    EXPECT_TRUE(profile->MarkTexts().isEmpty());
    EXPECT_TRUE(profile->Summary().contains("stops at program 5, line 1"));
}

// The grid wants the room of many rows; the profile keeps enough height for its axes to
// number their ticks (a squashed chart shows only "…"), the page scrolling when the window
// is too small for both.
TEST_F(ProgramPageTest, TheProfileKeepsARoomyChartInTheDefaultAndInSmallerWindows) {
    openVirtualController();
    store(3, 0, 3, 300.0f, 120, 3, 1);
    store(3, 1, 2, 310.0f, 60, 3, 1);
    // The layout gives the chart its real size only in a shown window.
    window->show();
    showProgram(3);
    auto* chart = find<QChartView>("chartProgramProfile")->chart();
    for (const QSize size : {QSize(1180, 780), QSize(1024, 768), QSize(800, 600)}) {
        window->resize(size);
        // The new size reaches the chart through the event loop, so the height is waited for
        // instead of read right after the resize.
        EXPECT_TRUE(pump([&] { return chart->plotArea().height() >= 120; }))
            << size.width() << "×" << size.height() << ": " << chart->plotArea().height();
    }
}

TEST_F(ProgramPageTest, ClosedConnectionGreysThePageAndAReadCanBeCancelled) {
    closeWindow();
    createWindow({.firmware = 340, .zmeterSeconds = 600});
    openVirtualController();
    // The controller falls silent before the page opens, so the read stays under way long enough
    // to be cancelled. showProgram cannot be used here, as it waits for a finished read.
    ASSERT_TRUE(context->device().StartZMeasurement(0, 0, 0)); // every line waits for nothing
    ui::ShowProgramPage(*window, 0);
    ASSERT_TRUE(pump([&] { return page()->Busy(); }));
    EXPECT_FALSE(find<QWidget>("btProgramCancel")->isHidden());
    QMetaObject::invokeMethod(find<QObject>("btProgramCancel"), "click");
    ASSERT_TRUE(pump([&] { return !page()->Busy(); }));
    // A cancelled read must not leave the slot marked as loaded, or its rows would pass for a
    // program that was read through.
    EXPECT_FALSE(page()->editor().Slot(0).loaded);

    QMetaObject::invokeMethod(find<QObject>("btCloseCOM"), "click");
    EXPECT_EQ(stateText(), "not connected");
    // Without a connection, neither writing nor reading can work, so both buttons and the grid go
    // grey.
    EXPECT_FALSE(find<QToolButton>("BtnSave")->isEnabled());
    EXPECT_FALSE(find<QToolButton>("BtnRefresh")->isEnabled());
    EXPECT_FALSE(find<QTableView>("gridProgram0")->isEnabled());
}

} // namespace
} // namespace kt
