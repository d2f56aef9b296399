/*
 * Turns a finished field-by-field comparison into a dialog with a summary, a filter box and a
 * table of four columns. The constructor that takes a file name only makes the labels and
 * delegates to the one that takes labels, which builds the widgets. The fields are copied into the
 * table cells there, so the comparison is no longer needed once the dialog is built. The filter
 * then works from a flag kept in the cells.
 */
#include "flash/ui/flash_compare_view.h"

#include "common/ui/status_colour.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kt::ui {

namespace {

// With 3 differences in 120 fields of a.txt the summary starts "3 of 120 fields of a.txt differ".
// The file name is filled in last, so a "%1" within it is not taken for a placeholder by a later
// arg().
CompareLabels fileLabels(const flash::ImageComparison& comparison, const QString& fileName) {
    return {"Compare with controller",
            comparison.differences == 0
                ? fileName + " holds the same settings as the controller."
                : QString("%1 of %2 fields of %3 differ from the controller: a restore "
                          "would change them.")
                      .arg(comparison.differences)
                      .arg(comparison.fields.size())
                      .arg(fileName),
            "File", "Controller"};
}

} // namespace

FlashCompareView::FlashCompareView(const flash::ImageComparison& comparison,
                                   const QString& fileName, QWidget* parent)
    : FlashCompareView(comparison, fileLabels(comparison, fileName), parent) {}

FlashCompareView::FlashCompareView(const flash::ImageComparison& comparison,
                                   const CompareLabels& labels, QWidget* parent)
    : QDialog(parent) {
    setObjectName("dlgFlashCompare");
    setWindowTitle(labels.title);
    resize(760, 560);
    auto* layout = new QVBoxLayout(this);
    auto* summary = new QLabel(labels.summary, this);
    summary->setObjectName("lblCompareSummary");
    summary->setWordWrap(true);
    layout->addWidget(summary);
    auto* onlyDifferences = new QCheckBox("Only the fields that differ", this);
    onlyDifferences->setObjectName("cbOnlyDifferences");
    layout->addWidget(onlyDifferences);

    auto* table = new QTableWidget(static_cast<int>(comparison.fields.size()), 4, this);
    table->setObjectName("tblFlashCompare");
    table->setHorizontalHeaderLabels({"Field", "Group", labels.first, labels.second});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    const QColor changed = StatusTint(StatusKind::Bad, palette());
    for (int row = 0; row < table->rowCount(); ++row) {
        const flash::ComparedField& field = comparison.fields[std::size_t(row)];
        const QString cells[] = {
            QString::fromStdString(field.name), QString::fromStdString(field.group),
            QString::fromStdString(field.fileText), QString::fromStdString(field.controllerText)};
        for (int column = 0; column < 4; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (field.differs) {
                item->setBackground(changed);
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            // Kept in the cell for the filter, which reads it from column 0 to decide on the whole
            // row.
            item->setData(Qt::UserRole, field.differs);
            table->setItem(row, column, item);
        }
    }
    table->resizeColumnToContents(0);
    layout->addWidget(table, 1);
    connect(onlyDifferences, &QCheckBox::toggled, table, [table](bool only) {
        for (int row = 0; row < table->rowCount(); ++row)
            table->setRowHidden(row, only && !table->item(row, 0)->data(Qt::UserRole).toBool());
    });
    // Must follow the connect above: checking the box emits toggled, which hides the equal rows.
    // Without differences the box stays unchecked and the full table shows, where the filter would
    // leave it empty.
    onlyDifferences->setChecked(comparison.differences > 0);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // A Close button has the reject role, so pressing it arrives here as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace kt::ui
