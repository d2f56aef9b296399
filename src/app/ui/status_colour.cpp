/*
 * Derives both colours from the palette handed in and keeps nothing, so a caller must ask again
 * after a theme change.
 */
#include "app/ui/status_colour.h"

#include "common/ui/colour_mix.h"

namespace kt::ui {

QColor StatusColour(StatusKind kind, const QPalette& palette) {
    // Lightness runs from 0 to 255, so a Base below 128 counts as dark.
    const bool dark = palette.color(QPalette::Base).lightness() < 128;
    if (kind == StatusKind::Good) return dark ? QColor(120, 220, 120) : QColor(0, 110, 0);
    return dark ? QColor(255, 130, 130) : QColor(160, 0, 0);
}

QColor ActiveRowColour(const QPalette& palette) {
    return MixedColour(palette.color(QPalette::Highlight), palette.color(QPalette::Base), 0.3f);
}

} // namespace kt::ui
