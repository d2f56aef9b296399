// "Monitor": opens the Device Monitor, or brings the one that exists to the front.

#include "app/ui/app_context.h"
#include "app/ui/main_actions.h"
#include "app/ui/main_page.h"
#include "monitor/ui/monitor_window.h"

namespace kt::ui {
namespace {

void openMonitor(AppContext& context, MainWindowServices& window) {
    auto* monitor = static_cast<MonitorWindow*>(window.OwnedWindow(
        "TfrmChart", [&](QWidget* owner) { return new MonitorWindow(context, owner); }));
    monitor->Open();
}

const MainActionRegistration monitorAction{{
    {"actMonitor", "Monitor", "Device Monitor: live telemetry charts and run control",
     ActionGroup::Options, 25, false, "Ctrl+M"},
    nullptr,
    openMonitor,
}};

} // namespace
} // namespace kt::ui
