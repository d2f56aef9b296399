#pragma once
// Colours of state texts ("open", "busy", the connection line) that stay readable on the
// palette in use: the dark shades on a light background, light shades on a dark theme.

#include <QColor>
#include <QPalette>

namespace kt::ui {

enum class StatusKind { Good, Bad };

QColor StatusColour(StatusKind kind, const QPalette& palette);

} // namespace kt::ui
