#pragma once

class QWidget;

namespace kt::terminal {
class TCommands;
}

namespace kt::ui {

// The printable "Table of Commands" of the catalogue, grouped by category, in a preview
// that prints or exports to PDF.
void ShowCommandTableReport(const terminal::TCommands& catalogue, QWidget* parent);

} // namespace kt::ui
