// The main window on the virtual controller: start-up settings, connecting, the
// terminal, the device status, the temperature unit, the port grid's ticks and the port
// pane's height.

#include "ui_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTextEdit>

#include <utility>

namespace kt {
namespace {

using testing::UiFixture;

// Drags the splitter's first handle `by` pixels to the right, as the mouse does.
void dragHandle(QSplitter* splitter, int by) {
    // Handle 0 of a QSplitter is never visible; handle 1 sits between the first and second
    // widgets.
    QWidget* handle = splitter->handle(1);
    const QPoint from(handle->width() / 2, handle->height() / 2);
    const QPoint to = from + QPoint(by, 0);
    for (const auto& [type, at] :
         {std::pair{QEvent::MouseButtonPress, from}, std::pair{QEvent::MouseMove, to},
          std::pair{QEvent::MouseButtonRelease, to}}) {
        // Qt wants two button values: the one that caused the event, which is none for a move, and
        // those held afterwards, which is none for a release.
        QMouseEvent event(type, at, handle->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    }
}

// Settings are followed through two restarts: closeWindow saves them, and createWindow reads them
// back from the same data folder. The window is shown each time so that its widgets get real
// widths.
TEST_F(UiFixture, FirstStartUsesTheDefaultsAndKeepsWhatTheUserChanged) {
    window->show();
    EXPECT_EQ(find<QComboBox>("cbSerialBaud")->currentText(), "19200");
    EXPECT_EQ(find<QWidget>("pnlGroupBar")->width(), 200);
    EXPECT_EQ(find<QLabel>("RzLabel39")->text(),
              "Select and open port to which the device is connected");
    EXPECT_FALSE(find<QAction>("actCommunication")->isEnabled()) << "no device yet";

    // Index 4 is 115200, the text expected after the restart.
    find<QComboBox>("cbSerialBaud")->setCurrentIndex(4);
    // The bar starts 200 wide, so a drag of 60 makes it 260.
    dragHandle(find<QSplitter>("GroupBarSplitter"), 60);
    EXPECT_EQ(find<QWidget>("pnlGroupBar")->width(), 260);
    closeWindow();
    createWindow();
    window->show();
    EXPECT_EQ(find<QComboBox>("cbSerialBaud")->currentText(), "115200");
    EXPECT_EQ(find<QWidget>("pnlGroupBar")->width(), 260);

    // Hidden and shown again, the bar comes back as wide as the user left it.
    find<QAction>("Leftgroupbar1")->trigger();
    // Closed while the bar is hidden: the width to save is the last visible 260, not the width of
    // a hidden widget.
    closeWindow();
    createWindow();
    window->show();
    EXPECT_FALSE(find<QWidget>("pnlGroupBar")->isVisible());
    find<QAction>("Leftgroupbar1")->trigger();
    EXPECT_EQ(find<QWidget>("pnlGroupBar")->width(), 260);
}

TEST_F(UiFixture, OpeningTheVirtualControllerIdentifiesItAndEnablesTheDeviceActions) {
    openVirtualController();
    EXPECT_TRUE(context->connected());
    const QString state = find<QLabel>("RzLabel39")->text();
    EXPECT_TRUE(state.contains("KT7200 firmware v2.340")) << state.toStdString();
    EXPECT_TRUE(find<QLabel>("RzLabel40")->text().startsWith("command interface RS232 WAKE-BIN"));
    EXPECT_TRUE(find<QAction>("actCommunication")->isEnabled());
    EXPECT_TRUE(find<QAction>("actGetDevicesStatus")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("btOpenCOM")->isEnabled());
    EXPECT_TRUE(find<QPushButton>("btCloseCOM")->isEnabled());
    EXPECT_TRUE(context->device().ReaderActive()) << "the silent port reads telemetry";

    // The click is invoked by name, so the test needs no button type here. Closing has to undo
    // what opening did: the actions are disabled and the prompt returns.
    QMetaObject::invokeMethod(find<QObject>("btCloseCOM"), "click");
    EXPECT_FALSE(context->connected());
    EXPECT_FALSE(find<QAction>("actCommunication")->isEnabled());
    EXPECT_EQ(find<QLabel>("RzLabel39")->text(),
              "Select and open port to which the device is connected");
}

TEST_F(UiFixture, TerminalSendsATypedCommandAndLogsTheExchange) {
    openVirtualController();
    find<QAction>("actTerminal")->trigger();
    auto* line = find<QLineEdit>("EditSend");
    EXPECT_EQ(find<QLineEdit>("EditAddress")->text(), "01-0200");
    // The hint is tested through a real key event: the line holds "4", the key adds "b", and the
    // hint names the command 4B whatever the case typed.
    line->setFocus();
    line->setText("4");
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
    QApplication::sendEvent(line, &typed);
    EXPECT_TRUE(find<QLabel>("lblHint")->text().startsWith("cmd: 4B"))
        << find<QLabel>("lblHint")->text().toStdString();
    line->setText("4B");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(line, &enter);
    const QString log = find<QTextEdit>("Memo")->toPlainText();
    // The log prefix is the address followed by the command, so 01 and 4B give 014B; ">" marks
    // what was sent and "<" the answer.
    EXPECT_TRUE(log.contains("014B> ")) << log.toStdString();
    EXPECT_TRUE(log.contains("014B< 0 0 1")) << log.toStdString();
}

TEST_F(UiFixture, DeviceStatusIsListedInTheTerminal) {
    // The fixture has already made a window on a default controller, so that one is closed before
    // another is made with other options.
    closeWindow();
    // Absent channels are a bit mask: 0x01 sets bit 0, which removes the channel listed as ChN:0
    // and leaves ChN:1.
    createWindow({.firmware = 340, .absentChannels = 0x01});
    openVirtualController();
    find<QAction>("actGetDevicesStatus")->trigger();
    const QString log = find<QTextEdit>("Memo")->toPlainText();
    EXPECT_TRUE(log.contains("Presence of devices on bus I2C:")) << log.toStdString();
    EXPECT_TRUE(log.contains("\t\tisKT7207 \t\t\t= 1"));
    EXPECT_FALSE(log.contains("ChN:0;")) << "channel 1 is absent";
    EXPECT_TRUE(log.contains("ChN:1; TSet:")) << log.toStdString();
    EXPECT_FALSE(context->status().channel[0].ChlPresent);
    EXPECT_TRUE(context->status().channel[1].ChlPresent);
}

TEST_F(UiFixture, UnitSwitchShowsTheUnitOnlyWhileConnected) {
    // With no port open the choice changes the offset at once, but the label stays in kelvin.
    find<QAction>("miCelsius")->trigger();
    EXPECT_DOUBLE_EQ(context->temperatureOffset(), -273.15);
    EXPECT_EQ(find<QLabel>("FieldKelvin")->text(), "T - [K]") << "no port open: texts stay";

    openVirtualController(); // this controller works in kelvin
    EXPECT_EQ(find<QLabel>("FieldKelvin")->text(), "T - [K]");
    // Chosen twice on purpose: the second time must leave the offset at -273.15 and not subtract
    // it again.
    find<QAction>("miCelsius")->trigger();
    find<QAction>("miCelsius")->trigger();
    EXPECT_DOUBLE_EQ(context->temperatureOffset(), -273.15);
    EXPECT_EQ(find<QLabel>("FieldKelvin")->text(), "T - [°C]");
    find<QAction>("miKelvin")->trigger();
    EXPECT_EQ(find<QLabel>("FieldKelvin")->text(), "T - [K]");
}

} // namespace
} // namespace kt

namespace kt {
namespace {

TEST_F(UiFixture, CommunicationPageWritesTheChosenSettings) {
    openVirtualController();
    find<QAction>("actCommunication")->trigger();
    EXPECT_EQ(find<QLineEdit>("edDevAddress")->text(), "0x01");
    EXPECT_EQ(find<QComboBox>("cbInterfaceBaudRate")->currentText(), "19200");

    // Only the address is changed in this first Apply. The device object has to follow it, and so
    // does the terminal, whose address box goes from 01-0200 to 10-0200.
    find<QLineEdit>("edDevAddress")->setText("0x10");
    QMetaObject::invokeMethod(find<QObject>("btCommunicationApply"), "click");
    EXPECT_EQ(context->device().GetAddress(), 0x10);
    find<QAction>("actTerminal")->trigger();
    EXPECT_EQ(find<QLineEdit>("EditAddress")->text(), "10-0200");

    // A new speed last: the controller speaks at it from then on, and the open port is
    // not changed.
    find<QAction>("actCommunication")->trigger();
    find<QComboBox>("cbInterfaceBaudRate")->setCurrentIndex(3);
    QMetaObject::invokeMethod(find<QObject>("btCommunicationApply"), "click");
    // The options are copied from the simulated controller itself, so the checks show what arrived
    // there and not what the page believes it sent.
    const sim::SimOptions now = simulator->firmware().options();
    EXPECT_EQ(now.baudCode, 3);
    EXPECT_EQ(now.interface, 0);
    EXPECT_EQ(now.address, 0x10);
    // Index 3 was applied as code 3, and the serial list now shows the matching 57600.
    EXPECT_EQ(find<QComboBox>("cbSerialBaud")->currentText(), "57600");
    EXPECT_EQ(context->device().GetAddress(), 0x10) << "the address was not sent again";
}

} // namespace
} // namespace kt

namespace kt {
namespace {

// Clicks the left button at `at` in the grid's viewport.
void clickGrid(QTableView* grid, QPoint at) {
    // Item views take their mouse input on the viewport, so both the events and the coordinates
    // belong to it and not to the grid. A release reports no button still held.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &event);
    }
}

TEST_F(UiFixture, AClickAnywhereInATickCellTogglesIt) {
    window->show();
    auto* grid = find<QTableView>("DBGridEh2");
    QAbstractItemModel* model = grid->model();
    // Returns a QVariant: invalid means the cell has no box at all, which is not the same as
    // Unchecked.
    const auto tick = [&](int row, int column) {
        return model->data(model->index(row, column), Qt::CheckStateRole);
    };
    // Far right in the cell: the box itself sits at its left end.
    const auto clickRightEnd = [&](int row, int column) {
        // Three pixels in from the right edge is still inside the cell but well away from the box.
        const QRect cell = grid->visualRect(model->index(row, column));
        clickGrid(grid, {cell.right() - 3, cell.center().y()});
    };
    ASSERT_EQ(tick(0, 0), Qt::Unchecked);
    ASSERT_FALSE(tick(1, 1).isValid()) << "no command box before a command port is ticked";

    clickRightEnd(0, 0);
    EXPECT_EQ(tick(0, 0), Qt::Checked);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    // Row 1 offers a box in column 1 only now that row 0 is ticked as the command port, so the
    // order of these two clicks matters.
    clickRightEnd(1, 1);
    EXPECT_EQ(tick(1, 1), Qt::Checked) << "the silent port as the no command interface";
    EXPECT_EQ(grid->currentIndex().row(), 1) << "the clicked row is current";

    // Column 4 has no box: a click there must leave the ticks as they are.
    const QRect name = grid->visualRect(model->index(0, 4));
    clickGrid(grid, name.center());
    EXPECT_EQ(tick(0, 0), Qt::Checked) << "other cells tick nothing";
    // Unticking the command port takes the box in row 1 away altogether, so its value is invalid
    // again and not just unchecked.
    clickRightEnd(0, 0);
    EXPECT_EQ(tick(0, 0), Qt::Unchecked);
    EXPECT_FALSE(tick(1, 1).isValid());
}

TEST_F(UiFixture, ThePortPaneHeightIsKeptWhenClosedOnAnotherPage) {
    constexpr int kHeight = 220;
    window->show();
    auto* pane = find<QWidget>("GroupBox1");
    auto* splitter = find<QSplitter>("Splitter1");
    // setSizes shares out the space in proportion when the sum differs from what is available.
    // Keeping the total, as with 700 split into 220 and 480, gives the pane exactly 220.
    const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
    splitter->setSizes({kHeight, total - kHeight});
    ASSERT_EQ(pane->height(), kHeight);
    find<QAction>("actTerminal")->trigger();
    ASSERT_FALSE(pane->isVisible());
    // This wait sets up the case: at close the splitter reports 0 for the pane, so the height to
    // save cannot be read from it at that moment.
    ASSERT_TRUE(pump([&] { return splitter->sizes().value(0) == 0; }))
        << "once laid out, the splitter gives the hidden pane no height";

    closeWindow(); // the settings are written at exit
    // The file is read directly, so a failure shows whether saving or restoring the height went
    // wrong.
    common::IniFile ini;
    std::string error;
    ASSERT_TRUE(ini.Load(dataFolder + app::kSettingsFileName, error)) << error;
    EXPECT_EQ(ini.Value("ProgramParams", "GroupBox.Height"), std::to_string(kHeight));
    createWindow();
    window->show();
    // The restored height may be applied only when the new window is laid out, so it is polled.
    EXPECT_TRUE(pump([&] { return find<QWidget>("GroupBox1")->height() == kHeight; }))
        << find<QWidget>("GroupBox1")->height();
}

} // namespace
} // namespace kt
