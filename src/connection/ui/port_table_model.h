#pragma once
// The port table as the grid shows it: the tick columns follow the table's drawing and
// click rules, the other columns are read-only.

#include "connection/port_table.h"

#include <QAbstractTableModel>

namespace kt::ui {

class PortTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Command,
        NoCommand,
        Defined,
        State,
        Name,
        FriendlyName,
        Description,
        Address,
        ColumnCount
    };

    explicit PortTableModel(connection::TPortTable& table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The table was rebuilt or changed underneath.
    void Refresh();

private:
    connection::TPortTable& table_;
};

} // namespace kt::ui
