/*
 * Presents the port table to a Qt view without keeping a copy: each query reads the referenced
 * table, which must therefore outlive the model. A click on a tick goes through setData to the
 * table, which applies its own rules, and the whole grid is then announced as changed. Changes
 * made to the table from elsewhere are not noticed here, so whoever makes them has to call
 * Refresh.
 */
#include "connection/ui/port_table_model.h"

#include "common/ui/status_colour.h"

#include <QApplication>
#include <QBrush>

namespace kt::ui {

PortTableModel::PortTableModel(connection::TPortTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {}

// A valid parent means a question about a cell's children; a flat table has none, so the answer
// must be 0.
int PortTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(table_.rows().size());
}

int PortTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PortTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case Command:
        return "command";
    case NoCommand:
        return "no command";
    case Defined:
        return "Defined";
    case State:
        return "State";
    case Name:
        return "Name";
    case FriendlyName:
        return "Friendly Name";
    case Description:
        return "Device Description";
    case Address:
        return "Address";
    default:
        return {};
    }
}

QVariant PortTableModel::data(const QModelIndex& index, int role) const {
    // The table can shrink while a view still holds an older index, so the row is checked before
    // it is used to reach into the rows.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const std::size_t row = static_cast<std::size_t>(index.row());
    const connection::PortRow& port = table_.rows()[row];
    // An empty answer differs from Unchecked: the view then draws no check box at all, which is
    // how a row without a tick looks.
    if (role == Qt::CheckStateRole) {
        if (index.column() == Command && table_.CommandTickShown(row))
            return port.Selected1 ? Qt::Checked : Qt::Unchecked;
        if (index.column() == NoCommand && table_.NoCommandTickShown(row))
            return port.Selected2 ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::ForegroundRole && index.column() == State) {
        const QPalette palette = QApplication::palette();
        if (port.State == connection::kPortOpen)
            return QBrush(StatusColour(StatusKind::Good, palette));
        if (port.State == connection::kPortBusy)
            return QBrush(StatusColour(StatusKind::Bad, palette));
        // A closed port gets no colour of its own and keeps the view's normal text colour.
        return {};
    }
    if (role == Qt::ToolTipRole)
        return QString::fromStdString(port.Busy ? port.DevPath + "\n" + port.BusyReason
                                                : port.DevPath);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case Defined:
        return QString::fromStdString(port.Firmware);
    case State:
        return port.State == connection::kPortOpen   ? "open"
               : port.State == connection::kPortBusy ? "busy"
                                                     : "closed";
    case Name:
        return QString::fromStdString(port.PortName);
    case FriendlyName:
        return QString::fromStdString(port.FriendlyName);
    case Description:
        return QString::fromStdString(port.PortDesc);
    // toUpper also changes the prefix, so that is put back: address 10 goes from 0x0a to 0X0A to
    // 0x0A.
    case Address:
        return QString("0x%1")
            .arg(port.DevAddress, 2, 16, QChar('0'))
            .toUpper()
            .replace("0X", "0x");
    default:
        return {};
    }
}

// Both tick columns are checkable in every row; whether a row really accepts a click is decided in
// setData.
Qt::ItemFlags PortTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.column() == Command || index.column() == NoCommand) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

// The new value is ignored. The call counts only as a click, and the table works out which ticks
// result. False means that the cell has no tick to click.
bool PortTableModel::setData(const QModelIndex& index, const QVariant&, int role) {
    if (role != Qt::CheckStateRole || !index.isValid()) return false;
    const std::size_t row = static_cast<std::size_t>(index.row());
    if (index.column() == Command && table_.CommandTickShown(row))
        table_.ClickCommand(row);
    else if (index.column() == NoCommand && table_.NoCommandTickShown(row))
        table_.ClickNoCommand(row);
    else
        return false;
    // One click may change the ticks of every row.
    emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, ColumnCount - 1));
    return true;
}

// A reset makes attached views drop their selection and current cell, so a caller that needs these
// has to restore them.
void PortTableModel::Refresh() {
    beginResetModel();
    endResetModel();
}

} // namespace kt::ui
