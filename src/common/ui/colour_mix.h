#pragma once
// Shades between two palette colours, so that a colour drawn on the cells follows the theme.

#include <QColor>

namespace kt::ui {

// `aShare` of `a` and the rest of `b`, channel by channel.
inline QColor MixedColour(const QColor& a, const QColor& b, float aShare) {
    return QColor::fromRgbF(a.redF() * aShare + b.redF() * (1 - aShare),
                            a.greenF() * aShare + b.greenF() * (1 - aShare),
                            a.blueF() * aShare + b.blueF() * (1 - aShare));
}

} // namespace kt::ui
