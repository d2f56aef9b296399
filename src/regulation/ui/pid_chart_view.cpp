/*
 * Turns the runs' kelvin samples into line series in the display unit. Redraw does the work: it
 * matches the series to the runs by position, moves the axes unless all runs are shown, then fills
 * each series with the samples of the visible time range. SetOffset and ZoomToAll call it at once,
 * while Refresh leaves it to the single-shot timer that armRepaint starts. The run vector belongs
 * to the caller and is read through a pointer on each redraw, so it must stay alive while it is
 * set here.
 */
#include "regulation/ui/pid_chart_view.h"

#include <QChart>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QTimer>
#include <QValueAxis>

#include <algorithm>

namespace kt::ui {
namespace {

constexpr int kDisplayIntervalMs = 40; // ~25 frames per second

// The lowest byte is red: 0x0000FF gives pure red and 0xFF0000 pure blue.
QColor fromBgr(std::uint32_t bgr) {
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

} // namespace

PidChartView::PidChartView(QWidget* parent) : QChartView(new QChart, parent) {
    setObjectName("PID");
    setRenderHint(QPainter::Antialiasing, true);
    QChart* chart = this->chart();
    chart->setTitle("PID Tuning");
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setShowToolTips(true);
    left_ = new QValueAxis(chart);
    left_->setLabelFormat("%.2f");
    left_->setRange(290, 310);
    bottom_ = new QValueAxis(chart);
    bottom_->setLabelFormat("%.1f");
    bottom_->setTitleText("Time [s]");
    bottom_->setRange(0, 21);
    chart->addAxis(left_, Qt::AlignLeft);
    chart->addAxis(bottom_, Qt::AlignBottom);
    // Both axes must exist by now, because ApplySettings sets their grid lines. There are no
    // series yet, so its pen loop does nothing.
    ApplySettings(settings_);
    repaint_ = new QTimer(this);
    repaint_->setObjectName("ChartRepaint");
    repaint_->setSingleShot(true);
    connect(repaint_, &QTimer::timeout, this, [this] {
        if (stale_) Redraw();
    });
}

void PidChartView::Refresh() {
    stale_ = true;
    armRepaint();
}

void PidChartView::armRepaint() {
    // A timer already running is left alone, so frequent Refresh calls cannot keep pushing the
    // redraw away. A hidden chart stays stale until showEvent comes back here.
    if (!stale_ || !isVisible() || repaint_->isActive()) return;
    // Waits out the rest of the interval: 15 ms after the last redraw the timer gets 25 ms, after
    // 100 ms or before any redraw it gets 0.
    const qint64 since = lastRedraw_.isValid() ? lastRedraw_.elapsed() : kDisplayIntervalMs;
    repaint_->start(int(std::clamp<qint64>(kDisplayIntervalMs - since, 0, kDisplayIntervalMs)));
}

void PidChartView::showEvent(QShowEvent* event) {
    QChartView::showEvent(event);
    armRepaint();
}

void PidChartView::hideEvent(QHideEvent* event) {
    // stale_ is kept, so the next showEvent arms the timer again.
    repaint_->stop();
    QChartView::hideEvent(event);
}

void PidChartView::SetRuns(const std::vector<regulation::PidRun>* runs, double offset,
                           QString unit) {
    runs_ = runs;
    SetOffset(offset, std::move(unit));
}

void PidChartView::SetOffset(double offset, QString unit) {
    offset_ = offset;
    unit_ = std::move(unit);
    left_->setTitleText("T [" + unit_ + "]");
    Redraw();
}

void PidChartView::ApplySettings(const regulation::PidChartSettings& settings) {
    settings_ = settings;
    QChart* chart = this->chart();
    chart->setTitle(settings.titleVisible ? QString::fromStdString(settings.title) : QString());
    chart->legend()->setVisible(settings.legendVisible);
    left_->setGridLineVisible(settings.gridVisible);
    bottom_->setGridLineVisible(settings.gridVisible);
    // Series created later take the width from settings_ in syncSeries; those already drawn need
    // it here. Copying the pen keeps their colour.
    for (QLineSeries* s : series_) {
        QPen pen = s->pen();
        pen.setWidth(settings.lineWidth);
        s->setPen(pen);
    }
}

void PidChartView::syncSeries() {
    const std::size_t wanted = runs_ ? runs_->size() : 0;
    while (series_.size() > wanted) {
        QLineSeries* gone = series_.back();
        series_.pop_back();
        // removeSeries hands ownership back to the caller, hence the delete.
        chart()->removeSeries(gone);
        delete gone;
    }
    while (series_.size() < wanted) {
        auto* added = new QLineSeries(chart());
        // Colours go by position, counted from 1: the first series asks for colour 1.
        added->setPen(
            QPen(fromBgr(regulation::RunColourBgr(series_.size() + 1)), settings_.lineWidth));
        chart()->addSeries(added);
        // Qt attaches an axis only to a series that is already in the same chart.
        added->attachAxis(left_);
        added->attachAxis(bottom_);
        series_.push_back(added);
    }
}

void PidChartView::Redraw() {
    // A direct call also settles a pending refresh and restarts the interval.
    repaint_->stop();
    stale_ = false;
    lastRedraw_.start();
    syncSeries();
    if (!runs_) return;
    const std::string unit = unit_.toStdString();
    if (!runs_->empty() && !showAll_) {
        const regulation::PidAxisRange x = regulation::FollowingTimeAxis(runs_->back());
        bottom_->setRange(x.min, x.max);
        double low = 0, high = 0;
        bool any = false;
        for (const regulation::PidSample& s : runs_->back().samples) {
            // Samples left of the visible time range must not stretch the temperature axis.
            if (s.seconds < x.min) continue;
            low = any ? std::min(low, s.kelvin) : s.kelvin;
            high = any ? std::max(high, s.kelvin) : s.kelvin;
            any = true;
        }
        if (any) {
            // A tenth of the span, at least 0.5: samples from 300 to 304 give 0.5 and, with offset
            // 0, the range 299.5 to 304.5 before rounding to nice numbers.
            const double margin = std::max(0.5, (high - low) * 0.1);
            left_->setRange(low + offset_ - margin, high + offset_ + margin);
            left_->applyNiceNumbers();
        }
    }
    const int columns = std::max(100, int(chart()->plotArea().width()));
    for (std::size_t i = 0; i < runs_->size(); ++i) {
        const regulation::PidRun& run = (*runs_)[i];
        QLineSeries* series = series_[i];
        series->setName(QString::fromStdString(run.Title() + "  (" +
                                               regulation::MetricsText(run.Metrics(), unit) + ")"));
        series->setVisible(run.active);
        const auto legend = chart()->legend()->markers(series);
        for (QLegendMarker* marker : legend)
            marker->setVisible(run.active);
        QList<QPointF> points;
        for (const regulation::PidSample& s :
             regulation::ReducedSamples(run, bottom_->min(), bottom_->max(), std::size_t(columns)))
            points.append(QPointF(s.seconds, s.kelvin + offset_));
        // Replacing the whole list signals one change instead of one per point.
        series->replace(points);
    }
}

void PidChartView::ZoomToAll() {
    if (!runs_) return;
    const regulation::PidFullRange range = regulation::FullRange(*runs_);
    // Ranges and showAll_ are set before Redraw, which would otherwise move the axes back to the
    // newest run and which picks samples by the time axis. A missing range leaves its axis as it
    // is.
    if (range.x) bottom_->setRange(range.x->min, range.x->max);
    if (range.y) left_->setRange(range.y->min + offset_, range.y->max + offset_);
    showAll_ = true;
    Redraw();
}

int PidChartView::SeriesCount() const {
    return int(series_.size());
}

QString PidChartView::SeriesName(int index) const {
    // An index out of range, negative ones included, makes at() throw.
    return series_.at(std::size_t(index))->name();
}

QColor PidChartView::SeriesColour(int index) const {
    return series_.at(std::size_t(index))->pen().color();
}

std::pair<double, double> PidChartView::BottomRange() const {
    return {bottom_->min(), bottom_->max()};
}

} // namespace kt::ui
