#pragma once
// The rows of the open macro file as the grid `DBGridEh18` shows them. Every edit changes
// the rows and is reported by `rowsEdited`, on which the panel saves the file.

#include "common/typed_number.h"
#include "terminal/macro_file.h"

#include <QAbstractTableModel>

#include <vector>

namespace kt::ui {

class MacroTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Grid columns in order; `SendColumn` holds the "+" that sends the row at once.
    enum Column {
        CaptionColumn,
        SendColumn,
        CommandColumn,
        CheckedColumn,
        TimeColumn,
        ParamColumn,
        ConditionColumn,
        ValueColumn,
        ColumnCount
    };

    explicit MacroTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void SetRows(std::vector<terminal::MacroRow> rows);
    const std::vector<terminal::MacroRow>& Rows() const { return rows_; }
    // The row the player is at, shown highlighted; -1 none.
    void SetActiveRow(int row);

    void InsertRowBefore(int row);
    void RemoveRowAt(int row);
    void SetAllChecked(bool checked);
    void ClearCommand(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    void rowsEdited();
    // A typed TIME or VALUE was refused; the row keeps its value. The message names the
    // column and says why.
    void editRefused(const QString& message);

private:
    bool refuseUnless(const common::TypedValue& typed);

    std::vector<terminal::MacroRow> rows_;
    int activeRow_ = -1;
};

} // namespace kt::ui
