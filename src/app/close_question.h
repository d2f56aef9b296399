#pragma once
// What the main window asks before the program closes while work goes on that closing
// would cut short or leave running unseen: a macro playing, channels regulating.

#include <string>

namespace kt::app {

struct CloseQuestion {
    std::string text;          // empty: nothing to ask, the program just closes
    bool offersToStop = false; // Yes stops the regulation, No leaves it running
};

// `regulatingLines`: the regulating channels, one line each, from a freshly read status;
// empty when none regulates or the status was not read.
CloseQuestion AskBeforeClosing(bool macroPlaying, const std::string& regulatingLines);

} // namespace kt::app
