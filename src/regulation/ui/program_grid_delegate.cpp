/*
 * Supplies the cell editors of a program grid and carries values between them and the model. The
 * view asks for an editor by column, fills it from the model, and on commit hands the entry back
 * through the model's setData, where it is checked. The later two steps recognise the editor by
 * its widget class, so a new kind of editor needs a branch in both.
 */
#include "regulation/ui/program_grid_delegate.h"

#include "common/ui/number_field.h"
#include "regulation/program_editor.h"

#include <QComboBox>
#include <QLineEdit>

namespace kt::ui {
namespace {

using regulation::ProgramColumn;

ProgramColumn columnOf(const QModelIndex& index) {
    return ProgramColumn(index.column());
}

} // namespace

QWidget* ProgramGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                           const QModelIndex& index) const {
    // The column alone picks the editor; whether the cell may be edited at all is settled by the
    // model's flags.
    switch (columnOf(index)) {
    case ProgramColumn::Mode: {
        auto* box = new QComboBox(parent);
        box->setObjectName("cbLineMode");
        for (const regulation::ProgramMode& mode : regulation::ProgramModes())
            box->addItem(mode.text, mode.key);
        // The combo box carries the mode key as item data, which is what setModelData commits, so
        // the order of the list carries no meaning.
        return box;
    }
    case ProgramColumn::NextProgNum:
    case ProgramColumn::NextProgLine: {
        const bool program = columnOf(index) == ProgramColumn::NextProgNum;
        return new NumberField(parent, program ? "spinNextProgram" : "spinNextLine",
                               program ? "Next program" : "Next line", 0, 0,
                               program ? regulation::kLastProgram : regulation::kLastLine);
    }
    default:
        return new QLineEdit(parent);
    }
}

void ProgramGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QVariant value = index.data(Qt::EditRole);
    // findData gives -1 for a key that is not in the list, and max turns that into entry 0.
    if (auto* box = qobject_cast<QComboBox*>(editor))
        box->setCurrentIndex(std::max(0, box->findData(value.toInt())));
    else if (auto* number = qobject_cast<NumberField*>(editor))
        number->ShowControllerValue(value.toInt());
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setText(columnOf(index) == ProgramColumn::Val ? index.data(Qt::DisplayRole).toString()
                                                            : value.toString());
}

void ProgramGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                       const QModelIndex& index) const {
    if (auto* box = qobject_cast<QComboBox*>(editor))
        model->setData(index, box->currentData(), Qt::EditRole);
    else if (auto* number = qobject_cast<NumberField*>(editor)) {
        // A text that is no number in range leaves the cell as it was.
        if (const std::optional<double> value = number->Value())
            model->setData(index, int(*value), Qt::EditRole);
    } else if (auto* line = qobject_cast<QLineEdit*>(editor))
        model->setData(index, line->text(), Qt::EditRole);
}

} // namespace kt::ui
