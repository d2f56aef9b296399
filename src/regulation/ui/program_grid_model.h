#pragma once
// One program's lines as a grid: the editor model's rows, with the changed rows in the
// info colour, rows whose jump target is in range in light green, the mode by its text,
// and the reason of a failed read or write in the last column. A line whose read got no
// answer shows no values and takes no edit until it is read.

#include "regulation/program_editor.h"

#include <QAbstractTableModel>

namespace kt::ui {

class ProgramGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Columns past the editor's own: the target mark and the state of the line.
    static constexpr int kMarkColumn = regulation::kProgramColumnCount;
    static constexpr int kStateColumn = kMarkColumn + 1;

    ProgramGridModel(regulation::ProgramEditor& editor, int program, QObject* parent = nullptr);
    int program() const { return program_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The editor's rows changed behind the grid (a read, a write, a file).
    void Reload();
    void RowChanged(int line);

signals:
    // A typed value the line cannot hold; the row keeps its value.
    void editRefused(const QString& reason);
    void edited(int line);

private:
    bool isUnread(int line) const;

    regulation::ProgramEditor& editor_;
    int program_;
};

} // namespace kt::ui
