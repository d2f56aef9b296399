// Closing the connection while the Device Monitor acquires: by "Close", at exit and when
// the controller vanishes, and connecting again afterwards.

#include "connection/ui/port_table_model.h"
#include "message_box_log.h"
#include "monitor/ui/monitor_window.h"
#include "ui_fixture.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <functional>

namespace kt {
namespace {

using testing::MessageBoxLog;

// Ends a running connection in different ways and compares what the program shows with what the
// simulated controller itself holds. The helpers press buttons by object name, start the monitor
// until both charts hold points, and read the controller's state or a port row's text. The tests
// open the connection, get the monitor plotting, end the connection, and then look at ports,
// buttons and monitor. A MessageBoxLog has to exist before the action that raises a box, because
// it supplies the answer as well as the record.
class ConnectionCloseFixture : public testing::UiFixture {
protected:
    // Invoked by name in the same thread, so the button's handlers run before this returns. A
    // disabled button ignores click(), so a test has to wait until the button is enabled.
    void click(const char* name) { QMetaObject::invokeMethod(find<QObject>(name), "click"); }
    // Looked up on each call and null when there is no monitor; a stored pointer would dangle once
    // the window is destroyed.
    ui::MonitorWindow* monitor() { return window->findChild<ui::MonitorWindow*>("TfrmChart"); }

    // Opens the monitor and starts it; true once both charts have points.
    bool monitorPlots() {
        find<QAction>("actMonitor")->trigger();
        if (!monitor()) return false;
        click("btStart");
        return pump([&] {
            return monitor()->Model().Chart(0).series.Count() >= 2 &&
                   monitor()->Model().Chart(1).series.Count() >= 2;
        });
    }
    // The copy is made while the lock is still held, so callers can examine it without racing the
    // simulator.
    sim::DeviceState firmwareState() {
        std::lock_guard lock(simulator->firmware().stateLock());
        return simulator->firmware().device();
    }
    QString portState(int row) {
        return portModel()->index(row, ui::PortTableModel::State).data().toString();
    }
};

TEST_F(ConnectionCloseFixture, ClosingStopsTheMonitorAndTheOutputWhileThePortsAreOpen) {
    // The lambdas reach the window only when called, so they act on the one the loop has just
    // created.
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Close", [&] { click("btCloseCOM"); }},
        {"exit", [&] { window->close(); }},
    };
    for (const auto& [way, close] : ways) {
        SCOPED_TRACE(way);
        closeWindow();
        createWindow();
        openVirtualController();
        // Channels count from 0 here and from 1 in the question: channel 0 at 300 appears below as
        // "Channel 1: PID, (setpoint 300.00 K)".
        ASSERT_TRUE(context->device().SetRegulationMode(0, protocol::kModePid, 300, 2));
        ASSERT_TRUE(monitorPlots());
        EXPECT_EQ(monitor()->Acquisition().Interface(), monitor::TelemetryInterface::NonCommand);
        // The interface byte sits above the mask's low eight bits; shifting by 8 leaves it alone
        // for the comparison.
        EXPECT_EQ(firmwareState().telemetryMask >> 8, monitor::kNonCommandInterfaceByte);

        MessageBoxLog messages(QMessageBox::Yes);
        close();
        EXPECT_EQ(messages.Joined(), "Warning | Device is running in regulation mode.\nChannel "
                                     "1: PID, (setpoint 300.00 K)\nTerminate regulation?");
        // Read without pumping first: streaming and regulation must already have ended when
        // close() returns.
        EXPECT_EQ(firmwareState().telemetryMask, 0) << "the controller stopped streaming";
        EXPECT_EQ(firmwareState().channels[0].mode, protocol::kModeIdle) << "terminated";
        EXPECT_FALSE(context->connection().AnyOpen());
        EXPECT_TRUE(pump([&] { return !monitor(); })) << "the monitor is gone";
    }
}

TEST_F(ConnectionCloseFixture, AMonitorOpenedAgainUsesTheInterfaceThatIsThere) {
    openVirtualController();
    ASSERT_TRUE(monitorPlots());
    click("btCloseCOM");
    // The old monitor must be gone first, or monitorPlots() could find it and count its old points
    // as new ones.
    ASSERT_TRUE(pump([&] { return !monitor(); }));

    // Only the command port this time: no free-running output to read.
    portModel()->setData(portModel()->index(1, ui::PortTableModel::NoCommand), Qt::Unchecked,
                         Qt::CheckStateRole);
    click("btOpenCOM");
    ASSERT_TRUE(context->connected());
    ASSERT_EQ(context->device().GetPortSlot(1).handle, nullptr);
    ASSERT_TRUE(monitorPlots());
    EXPECT_TRUE(find<QRadioButton>("rbCommand")->isChecked());
    EXPECT_FALSE(find<QWidget>("grInterface")->isEnabled());
    EXPECT_EQ(monitor()->Acquisition().Interface(), monitor::TelemetryInterface::Command);
    EXPECT_EQ(firmwareState().telemetryMask >> 8, monitor::kCommandInterfaceByte);
}

TEST_F(ConnectionCloseFixture, AVanishedControllerClosesTheConnectionAndANewOneOpens) {
    const auto* lossCheck = find<QTimer>("LossCheck");
    EXPECT_FALSE(lossCheck->isActive()) << "no port open, nothing to look at";
    openVirtualController();
    EXPECT_TRUE(lossCheck->isActive());
    ASSERT_TRUE(context->device().SetRegulationMode(0, protocol::kModePid, 300, 2));
    ASSERT_TRUE(monitorPlots()); // the status it read on opening says PID runs
    // Both names are copied before the controller is swapped: the message must quote them, and
    // after the rescan the first row must differ from the old name.
    const QString commandPort = portModel()->index(0, ui::PortTableModel::Name).data().toString();
    const QString freeRunPort = portModel()->index(1, ui::PortTableModel::Name).data().toString();

    // Lives to the end of the test, so the final count of 1 also shows that rescanning, reopening
    // and plotting raised no further box.
    MessageBoxLog messages;
    plugInController(); // the one in use is gone, another one is plugged in
    ASSERT_TRUE(pump([&] { return !messages.texts.isEmpty(); }));
    EXPECT_EQ(messages.Joined(),
              ("Connection lost | The connection to " + commandPort + " and " + freeRunPort +
               " was lost: the device was disconnected or switched off. The ports were closed; "
               "connect the device again, press Rescan and then Open.")
                  .toStdString())
        << "no question about regulation on a line that is gone";
    EXPECT_FALSE(context->connected());
    EXPECT_EQ(portState(0), "closed");
    EXPECT_EQ(portState(1), "closed");
    EXPECT_TRUE(find<QPushButton>("btOpenCOM")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("btCloseCOM")->isEnabled());
    EXPECT_FALSE(context->device().ReaderActive());
    EXPECT_TRUE(pump([&] { return !monitor(); })) << "the monitor is gone";
    EXPECT_FALSE(lossCheck->isActive());

    click("btRescan");
    ASSERT_TRUE(pump([&] { return find<QPushButton>("btRescan")->isEnabled(); }));
    ASSERT_EQ(portModel()->rowCount(), 2);
    EXPECT_NE(portModel()->index(0, ui::PortTableModel::Name).data().toString(), commandPort);
    openVirtualController();
    EXPECT_TRUE(context->connected());
    EXPECT_EQ(portState(0), "open");
    EXPECT_TRUE(monitorPlots());
    EXPECT_EQ(messages.texts.size(), 1);
}

} // namespace
} // namespace kt
