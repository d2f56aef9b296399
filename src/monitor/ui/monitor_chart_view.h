#pragma once
// One monitor chart on Qt Charts: a line series fed with reduced points at display rate,
// the two axes, the unit label and the point annotation. Every use of Qt Charts stays in
// this class, so moving to another chart module touches one place.

#include "monitor/monitor_model.h"

#include <QChartView>

class QGraphicsSimpleTextItem;
class QGraphicsRectItem;
class QLineSeries;
class QValueAxis;

namespace kt::ui {

class MonitorChartView : public QChartView {
    Q_OBJECT
public:
    // `index` 0 or 1 names the chart: "Chart1", "Series1", hint "Chart 1".
    MonitorChartView(int index, QWidget* parent = nullptr);

    // Draws `chart` as it is now: the points in its bottom range, a recorded run's dashed
    // beside them with its name in the legend, both axes, the label.
    void ShowChart(const monitor::MonitorChart& chart);
    // The point annotation for point `index` of `chart`; hidden when there is no such
    // point, shown (with its callout) only above point 0.
    void ShowPointAnnotation(const monitor::MonitorChart& chart, std::size_t index);
    void HidePointAnnotation();
    QString AnnotationText() const;
    bool AnnotationVisible() const;

    // The point of `chart` nearest to `position` on screen, if any is in view.
    std::optional<std::size_t> FindNearestPoint(const monitor::MonitorChart& chart,
                                                QPointF position) const;
    void SetLineWidth(int width);
    int LineWidth() const;

signals:
    void hovered(QPointF position);
    // The user dragged the chart sideways by `points` x steps.
    void scrolled(double points);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    void showOverlay(const monitor::MonitorChart& chart, std::size_t columns);

    QLineSeries* series_;
    QLineSeries* overlay_;
    QValueAxis* left_;
    QValueAxis* bottom_;
    QGraphicsSimpleTextItem* unitLabel_;
    QGraphicsRectItem* annotationBox_;
    QGraphicsSimpleTextItem* annotation_;
    std::optional<double> dragFrom_;
    double shift_ = 0; // the x of the series' points on the chart is their index less this
};

} // namespace kt::ui
