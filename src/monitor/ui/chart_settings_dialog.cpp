/*
 * Lets the user edit a chart's left axis range and line width and hands the result back only after
 * it has been checked. The constructor fills three number fields from the values passed in; OK and
 * a confirmed field both end in accept(), which keeps the dialog open until every field holds a
 * value and the minimum lies below the maximum. The caller reads LeftAxis() and LineWidth() after
 * exec() returns Accepted.
 */
#include "monitor/ui/chart_settings_dialog.h"

#include "common/ui/number_field.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QMessageBox>

#include <limits>

namespace kt::ui {
namespace {

constexpr double kAnyValue = std::numeric_limits<float>::max();

} // namespace

ChartSettingsDialog::ChartSettingsDialog(monitor::AxisRange left, int lineWidth, QWidget* parent)
    : QDialog(parent), left_(left) {
    setObjectName("ChartSettings");
    setWindowTitle("Chart settings");
    auto* form = new QFormLayout(this);
    minimum_ = new NumberField(this, "edAxisMin", "Left axis minimum", 2, -kAnyValue, kAnyValue);
    minimum_->ShowControllerValue(left.min);
    maximum_ = new NumberField(this, "edAxisMax", "Left axis maximum", 2, -kAnyValue, kAnyValue);
    maximum_->ShowControllerValue(left.max);
    width_ = new NumberField(this, "spinLineWidth", "Line width", 0, 1, 6);
    // A width below 1 is raised to 1, the lowest value this field allows.
    width_->ShowControllerValue(std::max(1, lineWidth));
    form->addRow("Left axis minimum", minimum_);
    form->addRow("Left axis maximum", maximum_);
    form->addRow("Line width", width_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &ChartSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ChartSettingsDialog::reject);
    for (NumberField* field : {minimum_, maximum_, width_})
        connect(field, &NumberField::Confirmed, this, &ChartSettingsDialog::accept);
    form->addRow(buttons);
}

int ChartSettingsDialog::LineWidth() const {
    return int(width_->Value().value_or(1));
}

void ChartSettingsDialog::accept() {
    QStringList problems;
    // Problems of all fields are gathered first, so one message names them all.
    for (const NumberField* field : {minimum_, maximum_, width_})
        if (!field->Value()) problems << field->Problem();
    if (!problems.isEmpty()) {
        QMessageBox::critical(this, "Input ERROR!", problems.join("\n"));
        return;
    }
    const double low = *minimum_->Value(), high = *maximum_->Value();
    // Equal ends are refused too: 200 to 200 would give the axis a span of zero.
    if (low >= high) {
        QMessageBox::critical(this, "Input ERROR!",
                              "Enter two numbers, the minimum below the maximum.");
        return;
    }
    // Written only after the checks, so a cancelled dialog still returns the range it was opened
    // with.
    left_ = {low, high};
    QDialog::accept();
}

} // namespace kt::ui
