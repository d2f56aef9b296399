#pragma once
// The application's one macro wait condition: set by the macro player, offered every value
// the monitor plots. It lives beside the application context and ends with it.

#include "terminal/macro_player.h"

namespace kt::ui {

class AppContext;

terminal::MacroWaitCondition& ApplicationMacroWait(AppContext& context);

} // namespace kt::ui
