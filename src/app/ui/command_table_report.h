#pragma once

class QWidget;

namespace kt::app {
class TCommands;
}

namespace kt::ui {

// The printable "Table of Commands" of the catalogue, grouped by category, in a preview
// that prints or exports to PDF.
void ShowCommandTableReport(const app::TCommands& catalogue, QWidget* parent);

} // namespace kt::ui
