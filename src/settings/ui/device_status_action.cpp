// "Get All Devices Status": the bus devices and channel states, listed in the terminal.

#include "app/ui/app_context.h"
#include "app/ui/main_actions.h"
#include "app/ui/main_page.h"
#include "settings/main_window_status.h"

namespace kt::ui {
namespace {

void getAllDevicesStatus(AppContext& context, MainWindowServices& window) {
    emit context.terminalCleared();
    window.RunAction("actTerminal");
    for (const std::string& line :
         settings::ReadAllDevicesStatus(context.device(), context.status(), false))
        context.appendTerminal(QString::fromStdString(line));
    window.EnableDeviceActions(context.connected());
}

const MainActionRegistration statusAction{{
    {"actGetDevicesStatus", "Get All Devices Status", "Read the status of the device and its channels",
     ActionGroup::Options, 30, true, {}},
    nullptr,
    getAllDevicesStatus,
}};

} // namespace
} // namespace kt::ui
