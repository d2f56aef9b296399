#include "monitor/ui/chart_settings_dialog.h"

#include "common/typed_number.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>

namespace kt::ui {

ChartSettingsDialog::ChartSettingsDialog(monitor::AxisRange left, int lineWidth, QWidget* parent)
    : QDialog(parent), left_(left) {
    setObjectName("ChartSettings");
    setWindowTitle("Chart settings");
    auto* form = new QFormLayout(this);
    minimum_ = new QLineEdit(QString::number(left.min, 'f', 2), this);
    minimum_->setObjectName("edAxisMin");
    maximum_ = new QLineEdit(QString::number(left.max, 'f', 2), this);
    maximum_->setObjectName("edAxisMax");
    width_ = new QSpinBox(this);
    width_->setObjectName("spinLineWidth");
    width_->setRange(1, 6);
    width_->setValue(std::max(1, lineWidth));
    form->addRow("Left axis minimum", minimum_);
    form->addRow("Left axis maximum", maximum_);
    form->addRow("Line width", width_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &ChartSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ChartSettingsDialog::reject);
    form->addRow(buttons);
}

int ChartSettingsDialog::LineWidth() const {
    return width_->value();
}

void ChartSettingsDialog::accept() {
    const auto low = common::ParseTypedNumber(minimum_->text().toStdString());
    const auto high = common::ParseTypedNumber(maximum_->text().toStdString());
    if (!low || !high || *low >= *high) {
        QMessageBox::critical(this, "Input ERROR!",
                              "Enter two numbers, the minimum below the maximum.");
        return;
    }
    left_ = {*low, *high};
    QDialog::accept();
}

} // namespace kt::ui
