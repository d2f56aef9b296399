#pragma once
// A small x-y chart on Qt Charts: one curve and a horizontal marker line with its label,
// both axes titled. Like MonitorChartView it keeps every use of Qt Charts inside itself.

#include <QChartView>
#include <QPointF>

#include <optional>
#include <vector>

class QLineSeries;
class QValueAxis;

namespace kt::ui {

class CurveChartView : public QChartView {
    Q_OBJECT
public:
    explicit CurveChartView(QWidget* parent = nullptr);

    void SetTitle(const QString& title);
    void SetAxisTitles(const QString& bottom, const QString& left);
    // Draws the curve; long curves are thinned to what the view can show.
    void ShowCurve(const std::vector<QPointF>& points);
    // A horizontal line at `y` across the curve's span; none hides it.
    void ShowMarker(std::optional<double> y, const QString& label);

    int PointCount() const;
    QString Title() const;
    QString BottomTitle() const;
    std::optional<double> MarkerValue() const;

private:
    void FitAxes();

    QLineSeries* curve_;
    QLineSeries* marker_;
    QValueAxis* bottom_;
    QValueAxis* left_;
    std::optional<double> markerY_;
};

} // namespace kt::ui
