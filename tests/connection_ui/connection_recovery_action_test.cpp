// "set baudrate && command interface" on the port grid's menu: a virtual controller at
// another speed and WAKE mode than the program's is brought back to RS-232, binary and the
// selector's speed, and the rescan finds it there.

#include "connection/ui/port_table_model.h"
#include "journal_writes.h"
#include "message_box_log.h"
#include "modal_hand.h"
#include "protocol/kt7200_adv.h"
#include "ui_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>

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
    // The recoveries the program's journal recorded.
    std::vector<journal::WriteEntry> recordedRecoveries() {
        context->journal()->Flush();
        return testing::RecordedWrites(dataFolder, "Recovery");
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
    // Runs the event loop until `boxes` read `count` messages, through the worker's five
    // speeds of 1.4 s each and its probes afterwards.
    bool waitForBoxes(const testing::MessageBoxLog& boxes, int count) {
        return testing::WaitUntil(
            [&] {
                QApplication::processEvents();
                return boxes.texts.size() >= count;
            },
            std::chrono::seconds(30));
    }
};

TEST_F(ConnectionRecoveryActionTest, BringsAControllerAt57600SymbolicBackTo19200Binary) {
    context->startJournal();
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
    testing::ModalHand<QMessageBox> watch([&](QMessageBox* box) {
        if (box->windowTitle() == "Result" && progress && progress->isVisible())
            progressBehindResult = true;
        return false;
    });
    EXPECT_TRUE(pump([&] { return progress->labelText().startsWith("Trying 9600 baud"); }))
        << progress->labelText().toStdString();
    ASSERT_TRUE(waitForBoxes(yes, 2));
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

    // One entry, for the run that wrote, under the controller that answered afterwards.
    const auto recoveries = recordedRecoveries();
    ASSERT_EQ(recoveries.size(), 1u);
    EXPECT_EQ(recoveries[0].source, "set baudrate & command interface");
    EXPECT_EQ(recoveries[0].serialNumber, 1234);
    EXPECT_EQ(recoveries[0].sent, "address 1 RS232 BIN 19200");
    EXPECT_EQ(recoveries[0].outcome, journal::WriteOutcome::Accepted);
    EXPECT_EQ(recoveries[0].readBack, recoveries[0].sent);
}

// The controller's free-running port hears no command: every frame goes out, nobody answers
// afterwards, and the user is told so instead of being congratulated.
TEST_F(ConnectionRecoveryActionTest, APortWhereNoControllerAnswersIsNoSuccess) {
    context->startJournal();
    selectRow(1);
    ASSERT_TRUE(menuItem()->isEnabled());
    find<QComboBox>("cbSerialBaud")->setCurrentText("19200");
    testing::MessageBoxLog yes(QMessageBox::Yes);
    menuItem()->trigger();
    QPointer<QProgressDialog> progress = window->findChild<QProgressDialog*>("ConnectionProgress");
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(testing::WaitUntil(
        [&] {
            QApplication::processEvents();
            return progress && progress->labelText() ==
                                   "Waiting for the controller to answer at RS232-BIN-19200...";
        },
        std::chrono::seconds(20)))
        << "the progress says what the worker waits for after the last speed";
    ASSERT_TRUE(waitForBoxes(yes, 2));
    EXPECT_EQ(yes.texts.last(),
              "Result | Every frame was sent, but no controller answered at RS232-BIN-19200 "
              "afterwards: check the cable, the port and the controller's power, then try again.");
    EXPECT_EQ(yes.texts.size(), 2);
    const auto recoveries = recordedRecoveries();
    ASSERT_EQ(recoveries.size(), 1u);
    EXPECT_EQ(recoveries[0].outcome, journal::WriteOutcome::NoAnswer);
    EXPECT_EQ(recoveries[0].readBack, std::nullopt);
    EXPECT_EQ(recoveries[0].serialNumber, 0) << "nobody answered: no controller is known";
}

// The connection's controller goes away while the worker runs on another port: the worker
// stops and its dialog goes without a result of its own; the program tells of the lost line.
TEST_F(ConnectionRecoveryActionTest, ALostConnectionEndsTheWorkerWithoutItsOwnMessage) {
    QAbstractItemModel* model = portModel();
    model->setData(model->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    QMetaObject::invokeMethod(find<QObject>("btOpenCOM"), "click");
    ASSERT_TRUE(context->connected());
    selectRow(1); // closed, so the worker can open it
    ASSERT_TRUE(menuItem()->isEnabled());
    testing::MessageBoxLog yes(QMessageBox::Yes);
    menuItem()->trigger();
    QPointer<QProgressDialog> progress = window->findChild<QProgressDialog*>("ConnectionProgress");
    ASSERT_NE(progress, nullptr);
    ASSERT_TRUE(pump([&] { return progress->labelText().startsWith("Trying 9600 baud"); }));
    plugInController(); // the one in use is gone, another one is plugged in
    ASSERT_TRUE(pump([&] { return yes.texts.size() >= 2; })) << yes.Joined();
    EXPECT_TRUE(yes.texts.last().startsWith("Connection lost | The connection to "))
        << yes.Joined();
    EXPECT_EQ(yes.texts.size(), 2) << yes.Joined();
    EXPECT_TRUE(pump([&] { return !progress; })) << "the progress dialog is gone";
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
