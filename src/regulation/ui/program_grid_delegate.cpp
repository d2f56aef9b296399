#include "regulation/ui/program_grid_delegate.h"

#include "regulation/program_editor.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

namespace kt::ui {
namespace {

using regulation::ProgramColumn;

ProgramColumn columnOf(const QModelIndex& index) {
    return ProgramColumn(index.column());
}

} // namespace

QWidget* ProgramGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                           const QModelIndex& index) const {
    switch (columnOf(index)) {
    case ProgramColumn::Mode: {
        auto* box = new QComboBox(parent);
        box->setObjectName("cbLineMode");
        for (const regulation::ProgramMode& mode : regulation::ProgramModes())
            box->addItem(mode.text, mode.key);
        return box;
    }
    case ProgramColumn::NextProgNum:
    case ProgramColumn::NextProgLine: {
        auto* spin = new QSpinBox(parent);
        spin->setRange(0, columnOf(index) == ProgramColumn::NextProgNum ? regulation::kLastProgram
                                                                         : regulation::kLastLine);
        return spin;
    }
    default:
        return new QLineEdit(parent);
    }
}

void ProgramGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QVariant value = index.data(Qt::EditRole);
    if (auto* box = qobject_cast<QComboBox*>(editor))
        box->setCurrentIndex(std::max(0, box->findData(value.toInt())));
    else if (auto* spin = qobject_cast<QSpinBox*>(editor))
        spin->setValue(value.toInt());
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setText(columnOf(index) == ProgramColumn::Val ? index.data(Qt::DisplayRole).toString()
                                                            : value.toString());
}

void ProgramGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                       const QModelIndex& index) const {
    if (auto* box = qobject_cast<QComboBox*>(editor))
        model->setData(index, box->currentData(), Qt::EditRole);
    else if (auto* spin = qobject_cast<QSpinBox*>(editor))
        model->setData(index, spin->value(), Qt::EditRole);
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
        model->setData(index, line->text(), Qt::EditRole);
}

} // namespace kt::ui
