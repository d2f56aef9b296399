// Help → "About": the about box, modal over the main window.

#include "about/ui/about_box.h"
#include "app/ui/main_actions.h"
#include "app/ui/main_page.h"

namespace kt::ui {
namespace {

const MainActionRegistration aboutAction{{
    {"actAbout",
     "About",
     "Version information and software updates",
     ActionGroup::None,
     0,
     false,
     {}},
    nullptr,
    [](AppContext& context, MainWindowServices& window) {
        TAboutBox::Instance(context, window.Window())->exec();
    },
}};

} // namespace
} // namespace kt::ui
