/*
 * Holds the text shapes that both kinds of crash report share, aligning labels in the caller's own
 * array.
 */
#include "diagnostics/report_layout.h"

namespace kt::diagnostics {

const char* SeverityText(int severity) {
    switch (severity) {
    case kSeverityMessage: return "System message only";
    case kSeverityHandled: return "Exception handled";
    case kSeverityUnhandled: return "Unhandled exception";
    case kSeverityFatal: return "* FATAL *";
    default: return "* Unknown *";
    }
}

void FormatLabel(std::string_view label, char (&field)[kLabelWidth]) {
    const std::size_t used = label.size() < kLabelWidth ? label.size() : kLabelWidth;
    // "Exception type" has 14 characters and gets 1 space in front; a label of 15 or more gets
    // none.
    const std::size_t pad = kLabelWidth - used;
    for (std::size_t i = 0; i < pad; ++i) field[i] = ' ';
    for (std::size_t i = 0; i < used; ++i) field[pad + i] = label[i];
}

std::string EntryLine(std::string_view label, std::string_view value) {
    char field[kLabelWidth];
    FormatLabel(label, field);
    // The field has no terminating null, so its length is passed along.
    std::string line(field, kLabelWidth);
    line += ": ";
    line += value;
    return line;
}

} // namespace kt::diagnostics
