#pragma once
// Colours of state texts ("open", "busy", the connection line, a page's outcome) that stay
// readable on the palette in use: the dark shades on a light background, light shades on a
// dark theme.

#include <QColor>
#include <QPalette>
#include <QString>

namespace kt::ui {

// Muted: a note or an entry that does not apply now, set back from the normal text.
// Warning: a value to look at before it is trusted (beyond its range, typed but not written).
enum class StatusKind { Good, Bad, Muted, Warning };

QColor StatusColour(StatusKind kind, const QPalette& palette);

// The same colour as a style sheet for a label ("color: #rrggbb;").
QString StatusStyle(StatusKind kind, const QPalette& palette);

// A background for a cell or a row marked with that state, under which the palette's text
// stays readable.
QColor StatusTint(StatusKind kind, const QPalette& palette);

// The background of the row at work (the macro line being sent): a tint of the selection
// colour over the cells, under which the cells' text stays readable.
QColor ActiveRowColour(const QPalette& palette);

} // namespace kt::ui
