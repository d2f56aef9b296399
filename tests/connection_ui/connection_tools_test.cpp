// The port list's grid menu: choosing the controller's RS-485 address, and the walk of the
// line that lists every controller on it and connects to the one picked.

#include "connection/ui/bus_walk_dialog.h"
#include "connection/ui/connection_tools_menu.h"
#include "message_box_log.h"
#include "modal_hand.h"
#include "probe_timeouts.h"
#include "ui_fixture.h"

#include <QAction>
#include <QInputDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <set>

namespace kt {
namespace {

using namespace std::chrono_literals;

// Works the port grid's menu against virtual controllers on one line: entering an address, and
// walking the line to list who answers. replaceController() swaps in a new simulator, rescans and
// selects its command port, since the menu items act on the current row. The menu actions open
// modal dialogs and do not return until those end, so a ModalHand that operates the dialog is set
// up before trigger(). For walks, onWalkDialog() builds that hand from one callback for the time
// of walking and one for the result. Afterwards the tests check the row, the connection and the
// recorded message boxes.
class ConnectionToolsTest : public testing::UiFixture {
protected:
    // A new virtual controller (or line of them) in place of the fixture's, found by a rescan.
    void replaceController(sim::SimOptions options, std::vector<std::uint8_t> bus = {}) {
        auto server = std::make_unique<sim::SimServer>(options, sim::FaultOptions{}, bus);
        // The raw pointer is taken before the move, which leaves `server` empty; from then on the
        // context owns the simulator and `simulator` only refers to it.
        simulator = server.get();
        context->startSimulator(std::move(server));
        QMetaObject::invokeMethod(find<QObject>("btRescan"), "click");
        // An enabled button and two rows could still describe the previous controller; the path
        // comparison makes sure that the rows belong to the new one.
        ASSERT_TRUE(pump([&] {
            const auto& rows = context->connection().table().rows();
            return find<QWidget>("btRescan")->isEnabled() && rows.size() == 2 &&
                   rows[0].DevPath == simulator->commandPortPath();
        }));
        // row() dereferences the table's current row without a check, so a row has to be selected
        // before a test uses it.
        window->findChild<QTableView*>("DBGridEh2")->selectRow(0);
        QApplication::processEvents();
    }
    const connection::PortRow& row() { return *context->connection().table().currentRow(); }
    QAction* item(const char* name) { return find<QAction>(name); }
};

TEST_F(ConnectionToolsTest, TheAddressItemIsOfferedOnlyWhereNoRs232ControllerAnswered) {
    auto* menu = find<ui::ConnectionToolsMenu>("Popup1");
    // Calls the handler that updates the items directly, so their enabled state can be read
    // without showing the menu. It has to run again after the controller is replaced.
    menu->Popup1Popup();
    EXPECT_EQ(row().Firmware, "RS232");
    EXPECT_FALSE(item("SelectdeviceAddressonlyforRS485commandinterface1")->isEnabled());
    EXPECT_TRUE(item("miScanDevice485")->isEnabled());

    replaceController({.firmware = 340, .interface = 1});
    menu->Popup1Popup();
    EXPECT_EQ(row().Firmware, "RS485 (network)");
    EXPECT_TRUE(item("SelectdeviceAddressonlyforRS485commandinterface1")->isEnabled());
}

TEST_F(ConnectionToolsTest, AddressInputIsCheckedProbedAndStored) {
    replaceController({.firmware = 340, .address = 3, .interface = 1});
    // An addressAfter of 0 means that the row keeps the address it had before the case.
    struct Case {
        const char* typed; // null: Cancel
        const char* message;
        int addressAfter;
    };
    // The cases share one row, so their order matters: "7" is stored although nobody answers
    // there, and the next case therefore opens with "7" prefilled before it stores 3.
    const Case cases[] = {
        {"0", "Input ERROR! | You entered an invalid value. Enter an integer value from 1 to 127.",
         0},
        {"128",
         "Input ERROR! | You entered an invalid value. Enter an integer value from 1 to 127.", 0},
        {"abc",
         "Input ERROR! | You entered an invalid value. Enter an integer value from 1 to 127.", 0},
        {"", "Input ERROR! | You entered an invalid value. Enter an integer value from 1 to 127.",
         0},
        {nullptr, "", 0},
        {"7", "Warning | Device not found!", 7},
        {"3", "", 3},
    };
    for (const Case& c : cases) {
        // Taken as a copy before the dialog runs, because the action may change the row's address.
        const std::uint16_t before = row().DevAddress;
        QString prefilled;
        testing::ModalHand<QInputDialog> answer([&](QInputDialog* input) {
            EXPECT_EQ(input->windowTitle(), "Select device address");
            EXPECT_EQ(input->labelText(), "Input number (1-127):");
            prefilled = input->textValue();
            // Cancel must stay silent, whereas an empty text that is accepted counts as invalid
            // input and gets the error box.
            if (!c.typed) {
                input->reject();
                return true;
            }
            input->setTextValue(c.typed);
            input->accept();
            return true;
        });
        testing::MessageBoxLog boxes;
        item("SelectdeviceAddressonlyforRS485commandinterface1")->trigger();
        const char* typed = c.typed ? c.typed : "(Cancel)";
        EXPECT_EQ(boxes.Joined(), c.message) << typed;
        // An address of 0 means none is chosen yet, and the dialog then suggests 1.
        EXPECT_EQ(prefilled, QString::number(before ? before : 1)) << typed;
        EXPECT_EQ(row().DevAddress, c.addressAfter ? c.addressAfter : before) << typed;
    }
    EXPECT_EQ(row().Firmware, "RS485 (network)");
    EXPECT_EQ(row().State, connection::kPortClosed) << "the probe closes the port it opened";
}

// Waits for the walk dialog of the menu item, notes the addresses its progress showed, and
// hands it to `done` once the walk ended.
std::unique_ptr<testing::ModalHand<ui::BusWalkDialog>>
onWalkDialog(std::set<int>& shown, std::function<void(ui::BusWalkDialog&)> whileWalking,
             std::function<void(ui::BusWalkDialog&)> done) {
    // `shown` is captured by reference and must outlive the returned hand; the callbacks are
    // copied. The caller keeps the hand in a variable for as long as the dialog may run.
    return std::make_unique<testing::ModalHand<ui::BusWalkDialog>>(
        [&shown, whileWalking, done](ui::BusWalkDialog* dialog) {
            shown.insert(dialog->findChild<QProgressBar*>("pbBusWalk")->value());
            if (dialog->Walking()) {
                // Callers may pass nullptr, and calling an empty std::function would throw.
                // Returning false keeps the hand watching the same dialog until the walk has
                // ended.
                if (whileWalking) whileWalking(*dialog);
                return false;
            }
            done(*dialog);
            return true;
        });
}

// Column 0 holds the address as text. The table's order is kept, so comparing the result also
// checks the order of the rows.
std::vector<QString> foundAddresses(ui::BusWalkDialog& dialog) {
    auto* table = dialog.findChild<QTableWidget*>("tblFoundDevices");
    std::vector<QString> addresses;
    for (int i = 0; i < table->rowCount(); ++i)
        addresses.push_back(table->item(i, 0)->text());
    return addresses;
}

// A short line with a silent address in it: the whole range proves nothing more here, and
// each silent address waits the long time-out that a loaded machine needs at the others.
TEST_F(ConnectionToolsTest, TheWalkListsTheLinesControllersAndConnectsToThePickedOne) {
    replaceController({.firmware = 340, .interface = 1}, {1, 3, 4});
    context->settings().walkTimeoutMs = testing::kAnsweringProbeTimeoutMs;
    context->settingsFile().Set("RS485", "WalkLastAddress", "4");
    std::set<int> shown;
    std::vector<QString> listed;
    std::string busyWhenDone;
    auto hand = onWalkDialog(shown, nullptr, [&](ui::BusWalkDialog& dialog) {
        listed = foundAddresses(dialog);
        busyWhenDone = context->device().LongOperation();
        // A picture is saved only when the environment variable names a folder; the test's outcome
        // does not depend on it.
        if (const char* folder = std::getenv("KT_SCREENSHOT_DIR"))
            dialog.grab().save(QString(folder) + "/rs485-scan.png");
        // Rows count from 0, so with 1, 3 and 4 listed, row 1 is the controller at address 3,
        // which the checks below expect to be connected.
        dialog.findChild<QTableWidget*>("tblFoundDevices")->selectRow(1);
        dialog.findChild<QPushButton*>("btConnectFound")->click();
    });
    testing::MessageBoxLog boxes;
    item("miScanDevice485")->trigger();

    EXPECT_EQ(listed, (std::vector<QString>{"1", "3", "4"}));
    EXPECT_EQ(busyWhenDone, "") << "the line is free once the result shows";
    EXPECT_GE(shown.size(), 2u) << "the progress moved through the addresses";
    // The set is sorted, so its last element is the highest address shown; it equals the
    // WalkLastAddress of 4 set above.
    EXPECT_EQ(*shown.rbegin(), 4);
    ASSERT_TRUE(context->connected()) << boxes.Joined();
    EXPECT_EQ(context->device().GetAddress(), 3);
    EXPECT_NE(context->device().deviceInfo.find("#S1235-"), std::string::npos)
        << "identified the controller at 3: " << context->device().deviceInfo;
    EXPECT_EQ(row().DevAddress, 3);
    EXPECT_EQ(row().CommandInterface, 1);
    EXPECT_TRUE(find<QWidget>("mnBt1")->isEnabled());
    EXPECT_EQ(boxes.Joined(), "");
}

TEST_F(ConnectionToolsTest, CancelStopsTheWalkAndClosingLeavesThePortClosed) {
    replaceController({.firmware = 340, .interface = 1}, {1, 2, 3});
    context->settings().walkTimeoutMs = testing::kAnsweringProbeTimeoutMs;
    std::set<int> shown;
    std::vector<QString> listed;
    bool cancelled = false;
    auto hand = onWalkDialog(
        shown,
        [&](ui::BusWalkDialog& dialog) {
            // By 4 the walk has passed the controllers at 1, 2 and 3, so all of them must be
            // listed. The test is ">=" because the progress may move on between two looks.
            if (dialog.findChild<QProgressBar*>("pbBusWalk")->value() >= 4)
                dialog.findChild<QPushButton*>("btCancelWalk")->click();
        },
        [&](ui::BusWalkDialog& dialog) {
            listed = foundAddresses(dialog);
            cancelled = dialog.Result().cancelled;
            dialog.findChild<QPushButton*>("btCloseWalk")->click();
        });
    item("miScanDevice485")->trigger();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(listed, (std::vector<QString>{"1", "2", "3"}));
    // The walk may go on a little after the click, so the bound is looser than 4 but still shows
    // an early end.
    EXPECT_LT(*shown.rbegin(), 20);
    EXPECT_FALSE(context->connection().AnyOpen());
    EXPECT_FALSE(context->connected());
    serial::OwnedPort again =
        serial::openOwnedPort(simulator->commandPortPath().c_str(), 19200, nullptr, nullptr);
    EXPECT_TRUE(again) << "the walk gave the port back";
}

// The walk runs on the open connection's port when the controller goes away: the dialog ends
// by itself, shows no result of its own, and the program tells of the lost line.
TEST_F(ConnectionToolsTest, AWalkOnALineThatHangsUpEndsWithTheLostConnection) {
    replaceController({.firmware = 340, .interface = 1}, {1, 5, 17});
    openVirtualController();
    ASSERT_TRUE(context->connected());
    std::set<int> shown;
    bool unplugged = false, resultShown = false;
    auto hand = onWalkDialog(
        shown,
        [&](ui::BusWalkDialog& dialog) {
            // From 8 on the controller at 5 has been passed. The flag keeps a later look at the
            // dialog from swapping the controller a second time.
            if (unplugged || dialog.findChild<QProgressBar*>("pbBusWalk")->value() < 8) return;
            unplugged = true;
            plugInController(); // the one in use is gone, another one is plugged in
        },
        [&](ui::BusWalkDialog& dialog) {
            // Expected not to run; if a result does appear, the click closes the dialog so that
            // the test fails instead of waiting.
            resultShown = true;
            dialog.findChild<QPushButton*>("btCloseWalk")->click();
        });
    testing::MessageBoxLog boxes;
    item("miScanDevice485")->trigger();
    EXPECT_FALSE(resultShown) << "no list that looks like the line's whole truth";
    ASSERT_TRUE(pump([&] { return !boxes.texts.isEmpty(); }));
    EXPECT_TRUE(boxes.Joined().starts_with("Connection lost | The connection to "))
        << boxes.Joined();
    EXPECT_FALSE(context->connected());
}

TEST_F(ConnectionToolsTest, AWalkOnABusyPortSaysItCannotOpenIt) {
    // Held until the test ends, so the walk finds the port taken when it tries to open it.
    serial::OwnedPort held =
        serial::openOwnedPort(simulator->commandPortPath().c_str(), 19200, nullptr, nullptr);
    ASSERT_TRUE(held);
    testing::MessageBoxLog boxes;
    item("miScanDevice485")->trigger();
    EXPECT_EQ(boxes.Joined(), "Error | can't open the serial(com) port");
}

} // namespace
} // namespace kt
