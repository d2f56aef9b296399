#pragma once
// The PID chart on Qt Charts: one line series per run in the run's colour, its legend
// entry carrying the run's metrics, axes that follow the newest run or show all runs, and
// the look of "PID.tee". Runs change often and the view repaints at display rate: Refresh
// only marks it stale, and a timer armed only while a stale chart is shown redraws it, so a
// chart at rest or out of sight costs no wake-ups. Every use of Qt Charts stays in this class.

#include "regulation/pid_chart_settings.h"
#include "regulation/pid_run.h"

#include <QChartView>
#include <QElapsedTimer>

#include <vector>

class QLineSeries;
class QTimer;
class QValueAxis;

namespace kt::ui {

class PidChartView : public QChartView {
    Q_OBJECT
public:
    explicit PidChartView(QWidget* parent = nullptr);

    // The runs to draw, with the display offset from kelvin and the unit text ("K").
    void SetRuns(const std::vector<regulation::PidRun>* runs, double offset, QString unit);
    void SetOffset(double offset, QString unit);
    // Marks the chart stale; it is redrawn at the next display tick once it is shown.
    void Refresh();
    // Redraws now.
    void Redraw();

    // "Resize Chart to max": the axes span every active run until the next run starts.
    void ZoomToAll();
    // The axes follow the newest run again.
    void FollowNewest() { showAll_ = false; }

    void ApplySettings(const regulation::PidChartSettings& settings);
    const regulation::PidChartSettings& Settings() const { return settings_; }

    // Names and legend texts of the series now drawn, for the series list and the tests.
    int SeriesCount() const;
    QString SeriesName(int index) const;
    QColor SeriesColour(int index) const;
    std::pair<double, double> BottomRange() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void syncSeries();
    void armRepaint();

    const std::vector<regulation::PidRun>* runs_ = nullptr;
    double offset_ = 0;
    QString unit_ = "K";
    std::vector<QLineSeries*> series_;
    QValueAxis* left_;
    QValueAxis* bottom_;
    QTimer* repaint_;
    QElapsedTimer lastRedraw_;
    bool stale_ = false;
    bool showAll_ = false;
    regulation::PidChartSettings settings_;
};

} // namespace kt::ui
