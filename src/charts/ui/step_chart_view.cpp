/*
 * Redraws the whole plot on each Show: the old series go, the ranges are worked out from the steps
 * and marks, then the step lines and the vertical mark lines are added. The axes are made once and
 * reused, while the series, mark texts and point counts belong to the plot last shown.
 */
#include "charts/ui/step_chart_view.h"

#include <QChart>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>

#include <algorithm>
#include <limits>

namespace kt::ui {
namespace {

// Starts inverted, so the first value added sets both ends. A range still inverted has had no
// value, which padded and Show both test for.
struct Range {
    double lo = std::numeric_limits<double>::max();
    double hi = std::numeric_limits<double>::lowest();
    void add(double v) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // A little room above and below; a flat line gets a band around it.
    std::pair<double, double> padded() const {
        if (lo > hi) return {0, 1};
        // Values from 20 to 120 get a room of 10, giving 10 to 130; a flat 100 gets 95 to 105, and
        // a flat 0 gets -1 to 1.
        const double room = hi > lo ? (hi - lo) * 0.1 : std::max(1.0, std::abs(hi) * 0.05);
        return {lo - room, hi + room};
    }
};

} // namespace

// Built with its chart: a view made without one makes a default chart that setChart would
// only release, not delete.
StepChartView::StepChartView(QWidget* parent) : QChartView(new QChart, parent) {
    setRenderHint(QPainter::Antialiasing, true);
    QChart* chart = this->chart();
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignBottom);
    bottom_ = new QValueAxis(chart);
    bottom_->setLabelFormat("%g");
    left_ = new QValueAxis(chart);
    left_->setLabelFormat("%.2f");
    right_ = new QValueAxis(chart);
    right_->setLabelFormat("%.2f");
    chart->addAxis(bottom_, Qt::AlignBottom);
    chart->addAxis(left_, Qt::AlignLeft);
    chart->addAxis(right_, Qt::AlignRight);
}

void StepChartView::Show(const StepPlot& plot) {
    QChart* chart = this->chart();
    // Deletes the old series but leaves the axes in the chart, so the new series can be attached
    // to them.
    chart->removeAllSeries();
    markTexts_.clear();
    leftPoints_ = rightPoints_ = 0;
    bottom_->setTitleText(plot.bottomTitle);
    left_->setTitleText(plot.leftTitle);
    right_->setTitleText(plot.rightTitle);

    double end = 0;
    Range leftRange, rightRange;
    for (const StepPlot::Step& step : plot.steps) {
        end = std::max(end, step.to);
        if (step.left) leftRange.add(*step.left);
        if (step.right) rightRange.add(*step.right);
    }
    for (const StepPlot::Mark& mark : plot.marks)
        end = std::max(end, mark.x);
    // The x axis starts at 0 and reaches the last step end or mark, whichever is later; the 1
    // avoids an empty range when there is neither.
    bottom_->setRange(0, end > 0 ? end : 1);
    const auto [leftLo, leftHi] = leftRange.padded();
    const auto [rightLo, rightHi] = rightRange.padded();
    left_->setRange(leftLo, leftHi);
    right_->setRange(rightLo, rightHi);
    right_->setVisible(rightRange.lo <= rightRange.hi);

    // One line per run of steps that carry the value; only the first is named in the legend.
    auto addRuns = [&](bool onLeft, const QString& name, const QColor& colour) {
        QLineSeries* run = nullptr;
        bool named = false;
        int points = 0;
        for (const StepPlot::Step& step : plot.steps) {
            const std::optional<double>& value = onLeft ? step.left : step.right;
            // A missing value ends the run, so the next value starts a new series and no line
            // crosses the gap. Left values 20, none, 30 make two series and four points.
            if (!value) {
                run = nullptr;
                continue;
            }
            if (!run) {
                run = new QLineSeries(chart);
                run->setPen(QPen(colour, 2));
                run->setName(name);
                chart->addSeries(run);
                run->attachAxis(bottom_);
                run->attachAxis(onLeft ? left_ : right_);
                // The legend has an entry for a series only after addSeries, so hiding it has to
                // come this late.
                if (named)
                    for (QLegendMarker* marker : chart->legend()->markers(run))
                        marker->setVisible(false);
                named = true;
            }
            // Both ends of the step are added at the same height; where the next step begins at
            // this x, the line jumps straight up or down.
            run->append(step.from, *value);
            run->append(step.to, *value);
            points += 2;
        }
        return points;
    };
    leftPoints_ = addRuns(true, plot.leftTitle, QColor(Qt::red));
    rightPoints_ = addRuns(false, plot.rightTitle, QColor(Qt::blue));

    for (const StepPlot::Mark& mark : plot.marks) {
        auto* line = new QLineSeries(chart);
        QPen pen(mark.fault ? QColor(Qt::red) : QColor(255, 140, 0), 2, Qt::DashLine);
        line->setPen(pen);
        line->setName(mark.text);
        // Spans the padded left range, so the mark runs the full height of the plot, also when no
        // step has a left value and the range is 0 to 1.
        line->append(mark.x, leftLo);
        line->append(mark.x, leftHi);
        chart->addSeries(line);
        line->attachAxis(bottom_);
        line->attachAxis(left_);
        markTexts_ << mark.text;
    }
}

} // namespace kt::ui
