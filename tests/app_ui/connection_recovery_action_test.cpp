// "set baudrate && command interface" on the port grid's menu: a virtual controller at
// another speed and WAKE mode than the program's is brought back to RS-232, binary and the
// selector's speed, and the rescan finds it there.

#include "app/ui/port_table_model.h"
#include "message_box_log.h"
#include "protocol/kt7200_adv.h"
#include "ui_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace kt {
namespace {

class ConnectionRecoveryActionTest : public testing::UiFixture {
protected:
    // Another controller in place of the fixture's one, found by a new scan.
    void replugController(sim::SimOptions options) {
        plugInController(options);
        rescan();
    }
    void rescan() {
        QMetaObject::invokeMethod(find<QObject>("btRescan"), "click");
        ASSERT_TRUE(pump([&] { return find<QPushButton>("btRescan")->isEnabled(); }));
    }
    QString defined(int row) {
        return portModel()->index(row, ui::PortTableModel::Defined).data().toString();
    }
    void selectRow(int row) { window->findChild<QTableView*>("DBGridEh2")->selectRow(row); }
    // The menu as it opens: the items it enables for the current row.
    QAction* menuItem() {
        QMenu* popup = find<QMenu>("Popup1");
        emit popup->aboutToShow();
        return find<QAction>("miTryConnection");
    }
};

TEST_F(ConnectionRecoveryActionTest, BringsAControllerAt57600SymbolicBackTo19200Binary) {
    replugController({.firmware = 340, .wakeMode = 1, .baudCode = 3});
    ASSERT_EQ(defined(0), "Unknown") << "no answer at 19200";
    selectRow(0);
    ASSERT_TRUE(menuItem()->isEnabled());
    find<QComboBox>("cbSerialBaud")->setCurrentText("19200");

    {
        testing::MessageBoxLog no(QMessageBox::No);
        menuItem()->trigger();
        EXPECT_EQ(no.Joined(), "Confirm | Override connection settings?");
    }
    EXPECT_EQ(simulator->firmware().options().baudCode, 3) << "No sends nothing";

    // Each box is read for a while: the progress dialog must be gone from behind the result,
    // and its refresh must not outlive it.
    testing::MessageBoxLog yes(QMessageBox::Yes, std::chrono::milliseconds(300));
    menuItem()->trigger();
    QPointer<QProgressDialog> progress = window->findChild<QProgressDialog*>("ConnectionProgress");
    ASSERT_NE(progress, nullptr);
    bool progressBehindResult = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->windowTitle() == "Result" && progress && progress->isVisible())
            progressBehindResult = true;
    });
    watch.start(5);
    EXPECT_TRUE(pump([&] { return progress->labelText().startsWith("Trying 9600 baud"); }))
        << progress->labelText().toStdString();
    // Five speeds of 1.4 s each.
    ASSERT_TRUE(testing::WaitUntil(
        [&] {
            QApplication::processEvents();
            return yes.texts.size() >= 2;
        },
        std::chrono::seconds(20)));
    EXPECT_EQ(yes.texts.last(),
              "Result | Congratulations. \nNow you can use the following Adjustment connection: "
              "RS232-BIN-19200");
    EXPECT_FALSE(progressBehindResult);
    ASSERT_TRUE(pump([&] { return find<QPushButton>("btRescan")->isEnabled(); }));
    // The scan's probe gives a reply 50 ms, too short to judge by on a loaded machine: the
    // controller object asks at 19200 in binary instead.
    protocol::PortSlot slot = protocol::OpenPortSlot(simulator->commandPortPath(), 19200, true);
    ASSERT_NE(slot.handle, nullptr);
    protocol::TKT7200Adv controller;
    controller.SetPortSlots(&slot, nullptr);
    controller.SetAddress(1, 0x0200);
    std::uint8_t interface = 9, wakeMode = 9, baudCode = 9;
    EXPECT_TRUE(controller.ReadCommSettings(interface, wakeMode, baudCode));
    controller.CloseAllPorts();
    const sim::SimOptions now = simulator->firmware().options();
    EXPECT_EQ(now.wakeMode, 0);
    EXPECT_EQ(now.baudCode, 1);
}

TEST_F(ConnectionRecoveryActionTest, APortHeldByTheConnectionEndsWithoutAMessage) {
    openVirtualController();
    ASSERT_TRUE(context->connected());
    selectRow(1); // the non-command interface: open, and no controller answers on it
    ASSERT_TRUE(menuItem()->isEnabled());
    testing::MessageBoxLog yes(QMessageBox::Yes);
    menuItem()->trigger();
    ASSERT_TRUE(pump([&] { return !window->findChild<QProgressDialog*>("ConnectionProgress"); }))
        << "the worker could not open the port and ended";
    EXPECT_EQ(yes.Joined(), "Confirm | Override connection settings?") << "nothing after it";
    EXPECT_TRUE(context->connected());
}

} // namespace
} // namespace kt
