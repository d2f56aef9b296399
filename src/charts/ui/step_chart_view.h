#pragma once
// A chart of values that hold for a time and then step (a program's setpoint and voltage),
// on Qt Charts: up to two step lines on their own axes, with gaps where a value is not in
// force, and marks at given times listed in the legend. Every use of Qt Charts for such
// charts stays in this class.

#include <QChartView>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QValueAxis;

namespace kt::ui {

struct StepPlot {
    struct Step {
        double from = 0, to = 0;     // x range of the step
        std::optional<double> left;  // value on the left axis, if in force
        std::optional<double> right; // value on the right axis, if in force
    };
    struct Mark {
        double x = 0;
        QString text;
        bool fault = false; // drawn red; otherwise orange
    };
    std::vector<Step> steps;
    std::vector<Mark> marks;
    QString bottomTitle, leftTitle, rightTitle;
};

class StepChartView : public QChartView {
    Q_OBJECT
public:
    explicit StepChartView(QWidget* parent = nullptr);

    void Show(const StepPlot& plot);
    // The texts of the marks now shown, in order.
    QStringList MarkTexts() const { return markTexts_; }
    // Points now drawn on the left and right axes.
    int LeftPoints() const { return leftPoints_; }
    int RightPoints() const { return rightPoints_; }

private:
    QValueAxis* bottom_;
    QValueAxis* left_;
    QValueAxis* right_;
    QStringList markTexts_;
    int leftPoints_ = 0, rightPoints_ = 0;
};

} // namespace kt::ui
