/*
 * Presents a list of macro rows as an editable Qt table and turns edits back into typed row
 * fields. The rows live in rows_ alone: data() renders them for the view, and setData() checks
 * what comes back before storing it. An edit of the contents first notifies the view in Qt's own
 * terms and then emits rowsEdited, so a listener reads finished rows through Rows(). SetRows() and
 * SetActiveRow() do not emit it, because loading and highlighting are not edits.
 */
#include "terminal/ui/macro_table_model.h"

#include "common/typed_number.h"
#include "common/ui/status_colour.h"

#include <QApplication>
#include <QBrush>

#include <QLocale>

#include <algorithm>

namespace kt::ui {
namespace {

constexpr int kMaxText = 80; // characters of CAPTION and COMMAND

// Indexed by the Column enum, so the two must keep the same order. The blank second entry belongs
// to the send column.
const char* const kHeaders[] = {"CAPTION", "",      "COMMAND",   "CHECKED",
                                "TIME",    "PARAM", "CONDITION", "VALUE"};

// setData() compares typed text with these same strings, so a new wording changes what the grid
// accepts as well as what it shows.
QString chartText(bool chart2) {
    return chart2 ? "Chart 2" : "Chart 1";
}
// setData() spells out the two signs itself, so a change here has to be repeated there.
QString conditionText(bool above) {
    return above ? ">" : "<";
}

} // namespace

void MacroTableModel::SetRows(std::vector<terminal::MacroRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    // The highlight goes with the old rows, since its index would point into a list that has been
    // replaced.
    activeRow_ = -1;
    endResetModel();
}

void MacroTableModel::SetActiveRow(int row) {
    if (row == activeRow_) return;
    const int before = activeRow_;
    activeRow_ = row;
    // Just the row left and the row entered are repainted: moving from 2 to 3 touches both, moving
    // from -1 to 0 touches row 0 alone.
    for (int changed : {before, row})
        if (changed >= 0 && changed < rowCount())
            emit dataChanged(index(changed, 0), index(changed, ColumnCount - 1),
                             {Qt::BackgroundRole});
}

void MacroTableModel::InsertRowBefore(int row) {
    // Positions out of range are pulled in: with 5 rows, 9 appends at 5 and -1 inserts at 0. An
    // empty list gets its first row the same way.
    row = std::clamp(row, 0, rowCount());
    beginInsertRows({}, row, row);
    rows_.insert(rows_.begin() + row, terminal::MacroRow{});
    endInsertRows();
    emit rowsEdited();
}

void MacroTableModel::RemoveRowAt(int row) {
    if (row < 0 || row >= rowCount()) return;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
    emit rowsEdited();
}

void MacroTableModel::SetAllChecked(bool checked) {
    // With no rows there is no last index to report and no change to save.
    if (rows_.empty()) return;
    for (terminal::MacroRow& row : rows_)
        row.checked = checked;
    emit dataChanged(index(0, CheckedColumn), index(rowCount() - 1, CheckedColumn));
    emit rowsEdited();
}

void MacroTableModel::ClearCommand(int row) {
    if (row < 0 || row >= rowCount()) return;
    // The caption goes with the command; time, check mark and chart condition of the row stay.
    rows_[std::size_t(row)].command.clear();
    rows_[std::size_t(row)].caption.clear();
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    emit rowsEdited();
}

int MacroTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and the cells of a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int MacroTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MacroTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const terminal::MacroRow& row = rows_[std::size_t(index.row())];
    if (role == Qt::BackgroundRole && index.row() == activeRow_)
        return QBrush(ActiveRowColour(QApplication::palette()));
    if (role == Qt::CheckStateRole && index.column() == CheckedColumn)
        return row.checked ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole && index.column() == SendColumn) return Qt::AlignCenter;
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    switch (index.column()) {
    case CaptionColumn:
        return QString::fromStdString(row.caption);
    case SendColumn:
        return role == Qt::DisplayRole ? QVariant("+") : QVariant();
    case CommandColumn:
        return QString::fromStdString(row.command);
    // TIME and VALUE are edited as text, so that what is typed goes through the one
    // number reader and not through a spin box that takes "," for a group separator.
    case TimeColumn:
        return role == Qt::EditRole ? QVariant(QString::number(row.timeMs)) : QVariant(row.timeMs);
    case ParamColumn:
        return chartText(row.param);
    case ConditionColumn:
        return conditionText(row.condition);
    case ValueColumn:
        // The shortest form is the fewest digits that read back as the same double, so the editor
        // text itself loses no precision.
        return role == Qt::EditRole
                   ? QVariant(QString::number(row.value, 'g', QLocale::FloatingPointShortest))
                   : QVariant(row.value);
    default:
        return {};
    }
}

QVariant MacroTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    return section >= 0 && section < ColumnCount ? QVariant(kHeaders[section]) : QVariant();
}

Qt::ItemFlags MacroTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The check box is toggled through Qt::CheckStateRole, so the column must not open a text
    // editor as well.
    if (index.column() == CheckedColumn) return flags | Qt::ItemIsUserCheckable;
    if (index.column() != SendColumn) flags |= Qt::ItemIsEditable;
    return flags;
}

bool MacroTableModel::refuseUnless(const common::TypedValue& typed) {
    if (typed.value) return true;
    emit editRefused(QString::fromStdString(typed.error));
    return false;
}

// Each column validates first and assigns only when the input passed, so a refused edit leaves the
// row as it was and emits neither dataChanged nor rowsEdited.
bool MacroTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= rowCount()) return false;
    terminal::MacroRow& row = rows_[std::size_t(index.row())];
    bool ok = true;
    if (index.column() == CheckedColumn && role == Qt::CheckStateRole) {
        row.checked = value.toInt() == Qt::Checked;
    } else if (role != Qt::EditRole) {
        return false;
    } else {
        const QString text = value.toString().trimmed();
        switch (index.column()) {
        case CaptionColumn:
            // The caption keeps its outer spaces, while the command is stored trimmed. The limit
            // counts UTF-16 units before the conversion to UTF-8, so 80 Cyrillic letters become
            // 160 bytes.
            row.caption = value.toString().left(kMaxText).toStdString();
            break;
        case CommandColumn:
            row.command = text.left(kMaxText).toStdString();
            break;
        case TimeColumn: {
            const common::TypedValue ms =
                common::ReadTypedNumber("TIME", text.toStdString(), 0, terminal::kMaxMacroTimeMs);
            ok = refuseUnless(ms);
            if (ok) row.timeMs = static_cast<int>(*ms.value);
            break;
        }
        case ParamColumn:
            // Only the two exact captions are taken; "Chart 2" stores true, "Chart 1" false. A
            // refusal here is silent, unlike TIME and VALUE, which go through refuseUnless().
            ok = text == chartText(false) || text == chartText(true);
            if (ok) row.param = text == chartText(true);
            break;
        case ConditionColumn:
            ok = text == "<" || text == ">";
            if (ok) row.condition = text == ">";
            break;
        case ValueColumn: {
            const common::TypedValue number = common::ReadTypedNumber("VALUE", text.toStdString());
            ok = refuseUnless(number);
            if (ok) row.value = *number.value;
            break;
        }
        default:
            ok = false;
        }
    }
    if (!ok) return false;
    emit dataChanged(index, index);
    emit rowsEdited();
    return true;
}

} // namespace kt::ui
