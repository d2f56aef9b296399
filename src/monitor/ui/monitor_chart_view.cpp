#include "monitor/ui/monitor_chart_view.h"

#include <QBrush>
#include <QChart>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPalette>
#include <QPen>
#include <QValueAxis>

#include <cmath>

namespace kt::ui {
namespace {

constexpr int kGridSteps = 10;

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

QPen cosmetic(QPen pen) {
    pen.setWidth(0);
    return pen;
}

} // namespace

// Built with its chart: a view made without one makes a default chart that setChart would
// only release, not delete.
MonitorChartView::MonitorChartView(int index, QWidget* parent) : QChartView(new QChart, parent) {
    const QString number = QString::number(index + 1);
    setObjectName("Chart" + number);
    setToolTip("Chart " + number);
    setRenderHint(QPainter::Antialiasing, false);
    setMouseTracking(true);

    QChart* chart = this->chart();
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    series_ = new QLineSeries(chart);
    series_->setObjectName("Series" + number);
    series_->setPen(QPen(Qt::red, 1.5));
    chart->addSeries(series_);
    overlay_ = new QLineSeries(chart);
    overlay_->setObjectName("Overlay" + number);
    overlay_->setPen(QPen(QColor(0, 90, 200), 1.5, Qt::DashLine));
    chart->addSeries(overlay_);
    // Only the recorded run is named: the live series is the chart's own.
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->legend()->markers(series_).first()->setVisible(false);
    left_ = new QValueAxis(chart);
    left_->setRange(200, 450);
    left_->setLabelFormat("%.2f");
    bottom_ = new QValueAxis(chart);
    bottom_->setLabelsVisible(false);
    bottom_->setTickType(QValueAxis::TicksDynamic);
    bottom_->setTickInterval(kGridSteps);
    chart->addAxis(left_, Qt::AlignLeft);
    chart->addAxis(bottom_, Qt::AlignBottom);
    // The theme's one-pixel lines as cosmetic pens, which draw the same pixels: a line item
    // of a wider pen works out its bounding box by stroking its outline, and every repaint
    // asks that of each of the ~50 grid and tick lines.
    for (QValueAxis* axis : {left_, bottom_}) {
        axis->setGridLinePen(cosmetic(axis->gridLinePen()));
        axis->setMinorGridLinePen(cosmetic(axis->minorGridLinePen()));
        axis->setLinePen(cosmetic(axis->linePen()));
    }
    for (QLineSeries* each : {series_, overlay_}) {
        each->attachAxis(left_);
        each->attachAxis(bottom_);
    }

    unitLabel_ = new QGraphicsSimpleTextItem(chart);
    unitLabel_->setPos(8, 4);
    QFont bold = unitLabel_->font();
    bold.setBold(true);
    unitLabel_->setFont(bold);
    annotationBox_ = new QGraphicsRectItem(chart);
    // The tooltip pair of the palette: the note reads the same on a light or a dark theme.
    annotationBox_->setBrush(palette().color(QPalette::ToolTipBase));
    annotationBox_->setZValue(10);
    annotation_ = new QGraphicsSimpleTextItem("Please start ", annotationBox_);
    annotation_->setPos(4, 2);
    annotation_->setBrush(palette().color(QPalette::ToolTipText));
    annotationBox_->setRect(annotation_->boundingRect().adjusted(0, 0, 8, 4));
    annotationBox_->hide();
}

void MonitorChartView::ShowChart(const monitor::MonitorChart& chart) {
    // The bottom axis keeps one range while the curve scrolls: the points are drawn shifted
    // by the window's start instead. Every change of an axis range makes Qt Charts lay out
    // the text of each of its labels again, hidden ones included, and that was most of the
    // window's cost at 100 records/s.
    const double span = chart.bottom.max - chart.bottom.min;
    // The dynamic grid would draw one line per 10 points: at most ~40 lines whatever w is.
    const double interval =
        std::max<double>(kGridSteps, std::ceil(span / 40 / kGridSteps) * kGridSteps);
    if (bottom_->tickInterval() != interval) bottom_->setTickInterval(interval);
    if (bottom_->min() != 0 || bottom_->max() != span) bottom_->setRange(0, span);
    left_->setRange(chart.left.min, chart.left.max);
    shift_ = chart.bottom.min;
    const int columns = std::max(100, int(this->chart()->plotArea().width()));
    const auto points =
        chart.series.Reduced(chart.bottom.min, chart.bottom.max, std::size_t(columns));
    QList<QPointF> shown;
    shown.reserve(qsizetype(points.size()));
    for (const monitor::ChartPoint& p : points)
        shown.append(QPointF(p.x - shift_, p.y));
    series_->replace(shown);
    showOverlay(chart, std::size_t(columns));
    unitLabel_->setText(text(chart.unitLabel));
}

void MonitorChartView::showOverlay(const monitor::MonitorChart& chart, std::size_t columns) {
    // Trimming the live series renumbers its points from 0; the run keeps to their times.
    const double start = double(chart.series.Dropped());
    const auto points = monitor::PointsInRange(chart.overlay, chart.bottom.min + start,
                                               chart.bottom.max + start, 4 * columns);
    QList<QPointF> shown;
    shown.reserve(qsizetype(points.size()));
    for (const monitor::ChartPoint& p : points)
        shown.append(QPointF(p.x - start - shift_, p.y));
    overlay_->replace(shown);
    overlay_->setName(text(chart.overlayName));
    this->chart()->legend()->setVisible(!chart.overlay.empty());
}

void MonitorChartView::ShowPointAnnotation(const monitor::MonitorChart& chart, std::size_t index) {
    if (index >= chart.series.Count()) return;
    const double y = chart.series.Y(index);
    annotation_->setText("Point: " + QString::number(index) +
                         "\nValue: " + QString::number(y, 'f', 2) + " " + text(chart.unitLabel));
    if (index == 0) return;
    const QRectF box = annotation_->boundingRect().adjusted(0, 0, 8, 4);
    annotationBox_->setRect(box);
    QPointF at = this->chart()->mapToPosition(QPointF(double(index) - shift_, y), series_);
    const QRectF area = this->chart()->plotArea();
    QPointF corner = at + QPointF(12, -box.height() - 12);
    corner.setX(std::clamp(corner.x(), area.left(), area.right() - box.width()));
    corner.setY(std::clamp(corner.y(), area.top(), area.bottom() - box.height()));
    annotationBox_->setPos(corner);
    annotationBox_->show();
}

void MonitorChartView::HidePointAnnotation() {
    annotationBox_->hide();
}

QString MonitorChartView::AnnotationText() const {
    return annotation_->text();
}

bool MonitorChartView::AnnotationVisible() const {
    return annotationBox_->isVisible();
}

std::optional<std::size_t> MonitorChartView::FindNearestPoint(const monitor::MonitorChart& chart,
                                                              QPointF position) const {
    const monitor::ChartSeries& series = chart.series;
    if (series.Empty()) return std::nullopt;
    const QRectF area = this->chart()->plotArea();
    const double xSpan = chart.bottom.max - chart.bottom.min;
    const double ySpan = chart.left.max - chart.left.min;
    if (xSpan <= 0 || ySpan <= 0 || area.isEmpty()) return std::nullopt;
    const double first = std::max(0.0, std::ceil(chart.bottom.min));
    const double last = std::min(double(series.Count() - 1), std::floor(chart.bottom.max));
    std::optional<std::size_t> nearest;
    long best = 0;
    for (std::size_t i = std::size_t(first); double(i) <= last; ++i) {
        const double px = area.left() + (double(i) - chart.bottom.min) / xSpan * area.width();
        const double py = area.bottom() - (series.Y(i) - chart.left.min) / ySpan * area.height();
        const long distance = std::lround(std::hypot(px - position.x(), py - position.y()));
        if (!nearest || distance < best) {
            nearest = i;
            best = distance;
        }
    }
    return nearest;
}

void MonitorChartView::SetLineWidth(int width) {
    QPen pen = series_->pen();
    pen.setWidthF(width);
    series_->setPen(pen);
}

int MonitorChartView::LineWidth() const {
    return int(series_->pen().widthF());
}

void MonitorChartView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (dragFrom_ && (event->buttons() & Qt::LeftButton)) {
        const double x = chart()->mapToValue(at, series_).x();
        emit scrolled(*dragFrom_ - x);
        dragFrom_ = chart()->mapToValue(at, series_).x();
    }
    emit hovered(at);
    QChartView::mouseMoveEvent(event);
}

void MonitorChartView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        dragFrom_ = chart()->mapToValue(event->position(), series_).x();
    QChartView::mousePressEvent(event);
}

void MonitorChartView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragFrom_.reset();
    QChartView::mouseReleaseEvent(event);
}

void MonitorChartView::enterEvent(QEnterEvent* event) {
    setFocus();
    QChartView::enterEvent(event);
}

} // namespace kt::ui
