/*
 * Builds the closing prompt from two independent facts; regulation decides which question is
 * asked, and a playing macro only adds a line in front of it.
 */
#include "app/close_question.h"

namespace kt::app {

CloseQuestion AskBeforeClosing(bool macroPlaying, const std::string& regulatingLines) {
    CloseQuestion question;
    const std::string macro = macroPlaying ? "A macro is playing: closing stops it.\n" : "";
    if (regulatingLines.empty()) {
        if (macroPlaying) question.text = macro + "Close anyway?";
        return question;
    }
    question.offersToStop = true;
    // `regulatingLines` must end with a line break, since the next sentence is joined directly to
    // it.
    question.text = macro + "Device is running in regulation mode.\n" + regulatingLines +
                    "The controller goes on regulating after the program closes.\n"
                    "Terminate regulation before closing?";
    return question;
}

} // namespace kt::app
