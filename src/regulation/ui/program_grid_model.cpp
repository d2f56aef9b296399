/*
 * Presents one program slot of the shared editor as a table, without holding rows of its own:
 * reads go straight to the slot, and typed values go through setData to the editor, which may
 * refuse them. Rows, failures and unread flags are parallel lists indexed by line. Since the slot
 * can also change from outside, whoever changes it must call Reload or RowChanged, or the view
 * keeps showing old cells.
 */
#include "regulation/ui/program_grid_model.h"

#include "common/typed_number.h"
#include "common/ui/status_colour.h"

#include <QApplication>
#include <QColor>
#include <QPalette>

#include <cmath>

namespace kt::ui {
namespace {

using regulation::ProgramColumn;

// Indexed by column number, so the order must follow ProgramColumn, with the mark and state
// columns last. setData uses the same names in its refusals.
const char* const kHeaders[] = {"ProgramNum",  "LineNum",      "Val",    "Time", "Mode",
                                "NextProgNum", "NextProgLine", "Target", "State"};

} // namespace

ProgramGridModel::ProgramGridModel(regulation::ProgramEditor& editor, int program, QObject* parent)
    : QAbstractTableModel(parent), editor_(editor), program_(program) {}

int ProgramGridModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : int(editor_.Slot(program_).rows.size());
}

int ProgramGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kStateColumn + 1;
}

QVariant ProgramGridModel::data(const QModelIndex& index, int role) const {
    const regulation::ProgramSlot& slot = editor_.Slot(program_);
    // The cast turns a negative row into a huge number, so one comparison guards both ends before
    // rows and failures are indexed.
    if (!index.isValid() || std::size_t(index.row()) >= slot.rows.size()) return {};
    const regulation::ProgramRow& row = slot.rows[std::size_t(index.row())];
    const std::string& failure = slot.failures[std::size_t(index.row())];
    const auto column = ProgramColumn(index.column());
    if (role == Qt::BackgroundRole) {
        // The edit colour is tested first, so a changed row with a good jump target still shows as
        // changed.
        if (row.IsChanged) return QApplication::palette().color(QPalette::ToolTipBase);
        if (row.StateImage > 0) return StatusTint(StatusKind::Good, QApplication::palette());
        return {};
    }
    if (role == Qt::ForegroundRole && index.column() == kStateColumn && !failure.empty())
        return StatusColour(StatusKind::Bad, QApplication::palette());
    if (role == Qt::ToolTipRole && !failure.empty()) return QString::fromStdString(failure);
    // Editors get the raw numbers here. Other columns, and unread lines, fall through to the
    // display branch below.
    if (role == Qt::EditRole && !isUnread(index.row())) {
        switch (column) {
        case ProgramColumn::Val:
            return row.Val;
        case ProgramColumn::Time:
            return row.Time;
        case ProgramColumn::Mode:
            return row.Mode;
        case ProgramColumn::NextProgNum:
            return row.NextProgNum;
        case ProgramColumn::NextProgLine:
            return row.NextProgLine;
        default:
            break;
        }
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const bool unread = isUnread(index.row());
    // The program and line numbers and the state column remain visible, so an unread line can
    // still be identified and its failure read.
    if (unread && index.column() > int(ProgramColumn::LineNum) && index.column() < kStateColumn)
        return {}; // placeholders, not what the controller holds
    switch (index.column()) {
    case int(ProgramColumn::ProgramNum):
        return row.ProgramNum;
    case int(ProgramColumn::LineNum):
        return row.LineNum;
    case int(ProgramColumn::Val):
        return std::isnan(row.Val) ? QString("NAN") : QString::number(row.Val, 'f', 2);
    case int(ProgramColumn::Time):
        return row.Time;
    case int(ProgramColumn::Mode):
        return regulation::IsEmptyLine(row)
                   ? QString("(empty)")
                   : QString::fromStdString(regulation::ProgramModeText(row.Mode));
    case int(ProgramColumn::NextProgNum):
        return row.NextProgNum;
    case int(ProgramColumn::NextProgLine):
        return row.NextProgLine;
    case kMarkColumn:
        return row.StateImage > 0 ? QString::fromUtf8("\u2714") : QString();
    case kStateColumn:
        // A failure outranks the edit mark: a changed line whose write failed shows the reason,
        // not "not written".
        if (!failure.empty()) return QString::fromStdString(failure);
        return row.IsChanged ? QString("not written") : QString();
    default:
        return {};
    }
}

QVariant ProgramGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section;
    return section >= 0 && section <= kStateColumn ? QString(kHeaders[section]) : QVariant();
}

Qt::ItemFlags ProgramGridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Editable columns are taken as one unbroken range from Val to NextProgLine, so a column
    // placed between them becomes editable too.
    const int c = index.column();
    if (c >= int(ProgramColumn::Val) && c <= int(ProgramColumn::NextProgLine) &&
        !isUnread(index.row()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool ProgramGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    const std::string cell = "Program " + std::to_string(program_) + ", line " +
                             std::to_string(index.row()) + ", " + kHeaders[index.column()];
    const common::TypedValue typed = common::ReadTypedNumber(cell, value.toString().toStdString());
    std::string error = typed.error;
    if (typed.value &&
        !editor_.Edit(program_, index.row(), ProgramColumn(index.column()), *typed.value, error))
        error = cell + ": " + error;
    if (!typed.value || !error.empty()) {
        emit editRefused(QString::fromStdString(error));
        return false;
    }
    RowChanged(index.row());
    emit edited(index.row());
    return true;
}

bool ProgramGridModel::isUnread(int line) const {
    const std::vector<bool>& unread = editor_.Slot(program_).unread;
    return line >= 0 && std::size_t(line) < unread.size() && unread[std::size_t(line)];
}

void ProgramGridModel::Reload() {
    // A reset also drops the view's selection, current cell and open editors, so callers that need
    // a current line must set it again afterwards.
    beginResetModel();
    endResetModel();
}

void ProgramGridModel::RowChanged(int line) {
    // The whole row is announced because one edit also alters the row's background and its state
    // text.
    emit dataChanged(index(line, 0), index(line, kStateColumn));
}

} // namespace kt::ui
