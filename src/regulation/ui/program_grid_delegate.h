#pragma once
// Editors of a program grid's cells: the mode as a drop-down list of its texts, the next
// program and line as spin boxes over their ranges, the value and time as typed text.

#include <QStyledItemDelegate>

namespace kt::ui {

class ProgramGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
};

} // namespace kt::ui
