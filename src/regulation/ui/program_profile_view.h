#pragma once
// The profile of the program being edited: setpoint and voltage over time along its
// jumps, with the cycle and the broken jumps marked, and a summary line under the chart.

#include "regulation/program_profile.h"

#include <QWidget>

class QLabel;

namespace kt::ui {

class StepChartView;

class ProgramProfileView : public QWidget {
    Q_OBJECT
public:
    explicit ProgramProfileView(QWidget* parent = nullptr);

    // Temperatures are shown as kelvin plus `temperatureOffset`, labelled `unitText` ("[K]").
    void Show(const regulation::ProgramProfile& profile, double temperatureOffset,
              const QString& unitText);

    QString Summary() const;
    QStringList MarkTexts() const;

private:
    StepChartView* chart_;
    QLabel* summary_;
};

} // namespace kt::ui
