#pragma once
// The chart settings of one monitor chart: the left axis range and the line width, typed with
// "." or "," as the decimal separator.

#include "monitor/chart_parameters.h"

#include <QDialog>

namespace kt::ui {

class NumberField;

class ChartSettingsDialog : public QDialog {
    Q_OBJECT
public:
    ChartSettingsDialog(monitor::AxisRange left, int lineWidth, QWidget* parent);

    monitor::AxisRange LeftAxis() const { return left_; }
    int LineWidth() const;

    void accept() override;

private:
    NumberField* minimum_;
    NumberField* maximum_;
    NumberField* width_;
    monitor::AxisRange left_;
};

} // namespace kt::ui
