#pragma once
// Tick cells of the grids and lists. The style's own box is framed in a shade of the
// window colour, which on a dark theme is as dark as the cells: an unticked box vanished.
// These delegates frame it in a shade between the cells' text and background, readable on
// any palette.

#include <QStyledItemDelegate>

namespace kt::ui {

class TickBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// A tick cell of a grid toggles on a click anywhere in it, not only on its box: the box is
// small and the cells are wide. The row of the cell becomes current first.
class TickCellDelegate : public TickBoxDelegate {
    Q_OBJECT
public:
    using TickBoxDelegate::TickBoxDelegate;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

} // namespace kt::ui
