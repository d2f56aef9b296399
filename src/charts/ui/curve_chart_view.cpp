/*
 * Draws one curve and an optional horizontal marker on shared axes. ShowCurve replaces the points
 * and ShowMarker stores the marker's value; both end in FitAxes, which works out the marker line
 * and the axis ranges from what is held by then, so the two may be called in either order.
 */
#include "charts/ui/curve_chart_view.h"

#include <QChart>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>

#include <algorithm>

namespace kt::ui {
namespace {

constexpr std::size_t kMaxPoints = 2000; // far more than the view has pixels across

} // namespace

// Built with its chart: a view made without one makes a default chart that setChart would
// only release, not delete.
CurveChartView::CurveChartView(QWidget* parent) : QChartView(new QChart, parent) {
    setRenderHint(QPainter::Antialiasing, true);
    QChart* chart = this->chart();
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignBottom);
    curve_ = new QLineSeries(chart);
    curve_->setPen(QPen(QColor(0, 90, 170), 2));
    marker_ = new QLineSeries(chart);
    marker_->setPen(QPen(QColor(200, 60, 0), 1.5, Qt::DashLine));
    chart->addSeries(curve_);
    chart->addSeries(marker_);
    bottom_ = new QValueAxis(chart);
    left_ = new QValueAxis(chart);
    bottom_->setLabelFormat("%.0f");
    left_->setLabelFormat("%.0f");
    chart->addAxis(bottom_, Qt::AlignBottom);
    chart->addAxis(left_, Qt::AlignLeft);
    // A series can be attached only to an axis the chart already holds, and only once it is in the
    // chart itself, so this follows the adding of both.
    for (QLineSeries* series : {curve_, marker_}) {
        series->attachAxis(bottom_);
        series->attachAxis(left_);
    }
    chart->legend()->markers(curve_).first()->setVisible(false);
    marker_->setVisible(false);
}

void CurveChartView::SetTitle(const QString& title) {
    chart()->setTitle(title);
}

void CurveChartView::SetAxisTitles(const QString& bottom, const QString& left) {
    bottom_->setTitleText(bottom);
    left_->setTitleText(left);
}

void CurveChartView::ShowCurve(const std::vector<QPointF>& points) {
    QList<QPointF> shown;
    // Whole-number division makes the limit approximate: 3999 points give stride 1 and all are
    // kept, while 5000 give stride 2 and leave 2500, plus the last one.
    const std::size_t stride = std::max<std::size_t>(1, points.size() / kMaxPoints);
    for (std::size_t i = 0; i < points.size(); i += stride)
        shown.append(points[i]);
    // The stride may jump over the final point; adding it keeps the curve and the x range at their
    // true end.
    if (!points.empty() && (points.size() - 1) % stride != 0) shown.append(points.back());
    curve_->replace(shown);
    FitAxes();
}

void CurveChartView::ShowMarker(std::optional<double> y, const QString& label) {
    markerY_ = y;
    marker_->setName(label);
    FitAxes();
}

void CurveChartView::FitAxes() {
    const QList<QPointF> points = curve_->points();
    // Without points there is no span to draw the marker across. Its value stays in markerY_, so
    // the next curve brings it back.
    if (points.isEmpty()) {
        marker_->clear();
        marker_->setVisible(false);
        return;
    }
    double xLo = points.front().x(), xHi = xLo, yLo = points.front().y(), yHi = yLo;
    for (const QPointF& p : points) {
        xLo = std::min(xLo, p.x());
        xHi = std::max(xHi, p.x());
        yLo = std::min(yLo, p.y());
        yHi = std::max(yHi, p.y());
    }
    if (markerY_) {
        yLo = std::min(yLo, *markerY_);
        yHi = std::max(yHi, *markerY_);
        marker_->replace(QList<QPointF>{{xLo, *markerY_}, {xHi, *markerY_}});
    }
    marker_->setVisible(markerY_.has_value());
    // The floor of 1 keeps a single point or a flat line from giving an empty range: a curve flat
    // at 10 gets 9 to 11 before rounding. The left axis is held at 0 or above.
    const double xPad = std::max(1.0, (xHi - xLo) * 0.02), yPad = std::max(1.0, (yHi - yLo) * 0.05);
    bottom_->setRange(xLo - xPad, xHi + xPad);
    left_->setRange(std::max(0.0, yLo - yPad), yHi + yPad);
    bottom_->applyNiceNumbers();
    left_->applyNiceNumbers();
}

int CurveChartView::PointCount() const {
    return static_cast<int>(curve_->count());
}

QString CurveChartView::Title() const {
    return chart()->title();
}

QString CurveChartView::BottomTitle() const {
    return bottom_->titleText();
}

std::optional<double> CurveChartView::MarkerValue() const {
    return markerY_;
}

} // namespace kt::ui
