// "Reset Device": restarts the controller after a question, waits until it answers again
// and identifies it anew; the outcome goes to the terminal's log.

#include "app/ui/app_context.h"
#include "app/ui/main_actions.h"
#include "app/ui/main_page.h"
#include "app/ui/worker_progress.h"
#include "connection/device_reset.h"

#include <QMessageBox>

namespace kt::ui {
namespace {

constexpr const char* kResetQuestion =
    "Reset the controller?\nEvery channel stops and the controller restarts with its stored "
    "settings.";

// Does nothing without a connection. The answers are gathered in local variables, so a controller
// that is not identified leaves the shared status as it was.
void resetDevice(AppContext& context, MainWindowServices& window) {
    if (!context.connected()) return;
    QMessageBox box(QMessageBox::Question, "Confirm.", kResetQuestion,
                    QMessageBox::Yes | QMessageBox::No, window.Window());
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // Enter alone must not stop the channels, so No is the default.
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes) return;

    connection::ResetResult result;
    protocol::BusStatus bus;
    protocol::ChannelStatus ch1, ch2;
    RunWithProgress(window.Window(), context.device(), "restart",
                    "Resetting the controller and waiting for it to answer…", [&] {
                        result = connection::ResetAndIdentify(context.device(), bus, ch1, ch2);
                    });
    // The outcome is reported before success is tested, so a failed reset also leaves its message
    // in the terminal.
    window.RunAction("actTerminal");
    context.appendTerminal(QString::fromStdString("Reset Device: " + result.message));
    if (!result.identified) return;
    // The status is filled in before the signal, so that its receivers find the new values.
    context.status().bus = bus;
    context.status().channel[0] = ch1;
    context.status().channel[1] = ch2;
    emit context.connectionChanged(true);
}

// With no page function given, the action consists of resetDevice alone.
const MainActionRegistration resetAction{{
    {"actResetDevice", "Reset Device", "Restart the controller", ActionGroup::None, 40, true, {}},
    nullptr,
    resetDevice,
}};

} // namespace
} // namespace kt::ui
