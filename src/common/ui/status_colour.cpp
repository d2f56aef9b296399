/*
 * Derives state colours from the palette in use, either by mixing two of its colours or by
 * choosing a fixed shade for a dark or light background; styles and tints build on StatusColour.
 */
#include "common/ui/status_colour.h"

#include "common/ui/colour_mix.h"

namespace kt::ui {

QColor StatusColour(StatusKind kind, const QPalette& palette) {
    if (kind == StatusKind::Muted)
        return MixedColour(palette.color(QPalette::WindowText), palette.color(QPalette::Window),
                           0.6f);
    // Lightness runs from 0 to 255, so the split lies at the middle.
    const bool dark = palette.color(QPalette::Base).lightness() < 128;
    if (kind == StatusKind::Good) return dark ? QColor(120, 220, 120) : QColor(0, 110, 0);
    if (kind == StatusKind::Warning) return dark ? QColor(240, 170, 60) : QColor(150, 80, 0);
    return dark ? QColor(255, 130, 130) : QColor(160, 0, 0);
}

QString StatusStyle(StatusKind kind, const QPalette& palette) {
    return "color: " + StatusColour(kind, palette).name() + ";";
}

QColor StatusTint(StatusKind kind, const QPalette& palette) {
    // One fifth state colour over four fifths background.
    return MixedColour(StatusColour(kind, palette), palette.color(QPalette::Base), 0.2f);
}

QColor ActiveRowColour(const QPalette& palette) {
    return MixedColour(palette.color(QPalette::Highlight), palette.color(QPalette::Base), 0.3f);
}

} // namespace kt::ui
