#pragma once
// The chart settings of one monitor chart: the left axis range and the line width.

#include "monitor/chart_parameters.h"

#include <QDialog>

class QLineEdit;
class QSpinBox;

namespace kt::ui {

class ChartSettingsDialog : public QDialog {
    Q_OBJECT
public:
    ChartSettingsDialog(monitor::AxisRange left, int lineWidth, QWidget* parent);

    monitor::AxisRange LeftAxis() const { return left_; }
    int LineWidth() const;

    void accept() override;

private:
    QLineEdit* minimum_;
    QLineEdit* maximum_;
    QSpinBox* width_;
    monitor::AxisRange left_;
};

} // namespace kt::ui
