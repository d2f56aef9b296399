/*
 * Shows one line of text for each recorded run and hands back the run behind the selected line.
 * The lines are added in the order of the vector that the dialog keeps, and neither is reordered
 * afterwards, so a row number is also an index into that vector. The choice is read after the
 * dialog has closed, from the list's current row.
 */
#include "monitor/ui/recorded_run_dialog.h"

#include "journal/monitor_run.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kt::ui {
namespace {

QString runText(const journal::TelemetryRun& run) {
    QStringList columns;
    for (const std::string& column : run.columns)
        columns << QString::fromStdString(column);
    // The last two values go in with a single call, so a "%4" inside a user name stays text and is
    // not replaced by the columns.
    return QString("%1   serial %2   %3   (%4)")
        .arg(QString::fromStdString(journal::RunLabel(run)))
        .arg(run.serialNumber)
        .arg(QString::fromStdString(run.user), columns.join(", "));
}

} // namespace

RecordedRunDialog::RecordedRunDialog(std::vector<journal::TelemetryRun> runs, QWidget* parent)
    : QDialog(parent), runs_(std::move(runs)) {
    setObjectName("TfrmRecordedRuns");
    setWindowTitle("Open recorded run");
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName("lbRecordedRuns");
    for (const journal::TelemetryRun& run : runs_)
        list_->addItem(runText(run));
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
    QPushButton* open = buttons->button(QDialogButtonBox::Open);
    open->setObjectName("btOpenRun");
    open->setEnabled(false);
    // Connected before the first row is selected below, so that selection is what enables the
    // button; with an empty list the row stays -1 and Open stays disabled.
    connect(list_, &QListWidget::currentRowChanged, open,
            [open](int row) { open->setEnabled(row >= 0); });
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    if (!runs_.empty()) list_->setCurrentRow(0);
    resize(560, 320);
}

// Checks the result as well as the row, because a row stays selected after Cancel too.
std::optional<journal::TelemetryRun> RecordedRunDialog::Chosen() const {
    const int row = list_->currentRow();
    if (result() != Accepted || row < 0) return std::nullopt;
    return runs_[std::size_t(row)];
}

} // namespace kt::ui
