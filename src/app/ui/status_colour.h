#pragma once
// Colours of state texts ("open", "busy", the connection line) that stay readable on the
// palette in use: the dark shades on a light background, light shades on a dark theme.

#include <QColor>
#include <QPalette>

namespace kt::ui {

enum class StatusKind { Good, Bad };

QColor StatusColour(StatusKind kind, const QPalette& palette);

// The background of the row at work (the macro line being sent): a tint of the selection
// colour over the cells, under which the cells' text stays readable.
QColor ActiveRowColour(const QPalette& palette);

} // namespace kt::ui
