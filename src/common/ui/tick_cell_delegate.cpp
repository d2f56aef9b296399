/*
 * Draws tick boxes in the palette's own colours and lets a whole cell act as its box.
 * TickBoxDelegate first has the base class paint the cell, then asks the style where its box went
 * and paints over that spot. TickCellDelegate inherits the painting and adds the mouse handling:
 * the toggle happens on release, and whatever it does not handle goes to the base class.
 */
#include "common/ui/tick_cell_delegate.h"

#include "common/ui/colour_mix.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace kt::ui {
namespace {

// Halfway and a little more towards the text: at least 3:1 against the cells on a light and
// on a dark palette, yet lighter than a tick.
QColor frameColour(const QPalette& palette, QPalette::ColorGroup group) {
    return MixedColour(palette.color(group, QPalette::Text), palette.color(group, QPalette::Base),
                       0.55f);
}

} // namespace

void TickBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    // Has to come first: it paints the background, the text and the style's box, which the drawing
    // below then covers.
    QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionViewItem cell = option;
    // Fills the copy from the index; the check indicator flag and the check state read below come
    // from here.
    initStyleOption(&cell, index);
    if (!(cell.features & QStyleOptionViewItem::HasCheckIndicator)) return;

    // The style placed and drew its box; ours is drawn over it, in the palette's colours.
    const QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
    const QRect place =
        style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &cell, cell.widget);
    // One pixel less than the shorter side: a place of 16 by 16 gives a box of 15.
    const int side = std::min(place.width(), place.height()) - 1;
    // Too small for a legible mark, so the style's own box stays.
    if (side < 6) return;
    // Whole pixels, and lines through their middles: a one-pixel frame stays crisp.
    const QRect box(place.x() + (place.width() - side) / 2, place.y() + (place.height() - side) / 2,
                    side, side);
    // Disabled is tested first, so a disabled cell in an active window still gets the disabled
    // colours.
    const QPalette::ColorGroup group = !(cell.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (cell.state & QStyle::State_Active) ? QPalette::Active
                                                                             : QPalette::Inactive;
    const QColor tick = cell.palette.color(group, QPalette::Text);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(frameColour(cell.palette, group), 1));
    painter->setBrush(cell.palette.color(group, QPalette::Base));
    painter->drawRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
    // The stroke grows with the box but stays at least 1.5 wide: a side of 15 gives about 2.1,
    // while a side of 10 would give 1.4 and is raised.
    painter->setPen(
        QPen(tick, std::max(1.5, side / 7.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    const QRectF inner = QRectF(box).adjusted(side * 0.22, side * 0.22, -side * 0.22, -side * 0.22);
    if (cell.checkState == Qt::Checked) {
        QPainterPath mark;
        mark.moveTo(inner.left(), inner.center().y());
        mark.lineTo(inner.left() + inner.width() * 0.4, inner.bottom());
        mark.lineTo(inner.right(), inner.top());
        painter->drawPath(mark);
    } else if (cell.checkState == Qt::PartiallyChecked) {
        painter->drawLine(QPointF(inner.left(), inner.center().y()),
                          QPointF(inner.right(), inner.center().y()));
    }
    painter->restore();
}

bool TickCellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    const bool tick = (index.flags() & Qt::ItemIsUserCheckable) &&
                      (index.flags() & Qt::ItemIsEnabled) &&
                      index.data(Qt::CheckStateRole).isValid();
    // Null for events that are not mouse events, such as key presses; those go to the base class,
    // which toggles on the space bar.
    const auto* mouse = dynamic_cast<const QMouseEvent*>(event);
    if (!tick || !mouse || mouse->button() != Qt::LeftButton)
        return TickBoxDelegate::editorEvent(event, model, option, index);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return false; // the view makes the row current
    case QEvent::MouseButtonDblClick:
        // Returning true tells the view the event is used up, so it does not go on to open an
        // editor.
        return true; // taken, as the box itself takes it
    case QEvent::MouseButtonRelease: {
        // Letting go outside the cell leaves the tick as it was.
        if (!option.rect.contains(mouse->position().toPoint())) return false;
        // A partially checked cell counts as not checked, so a click makes it fully checked.
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // The model has the last word: if it refuses the change, false is returned and the event
        // counts as not handled.
        return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    default:
        return TickBoxDelegate::editorEvent(event, model, option, index);
    }
}

} // namespace kt::ui
