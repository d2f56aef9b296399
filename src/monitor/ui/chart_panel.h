#pragma once
// One of the monitor's two stacked panels: its toolbar (parameter list, hide and show,
// Set Tabs, Last Record, Save, x points, chart settings), the chart, and beside it the
// numeric display above the channel state list.

#include "monitor/monitor_model.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QSplitter;
class QToolButton;

namespace kt::ui {

class MonitorChartView;

class MonitorChartPanel : public QWidget {
    Q_OBJECT
public:
    // `index` 0 or 1: the controls get that chart's names ("cbChartType1", "BtnSave" ...).
    MonitorChartPanel(int index, QWidget* parent = nullptr);

    int Entry() const;
    void SetEntry(int entry);
    // The seven entries again, a channel's three in grey while it is taken as absent; the
    // selected entry stays.
    void FillParameterList(bool channel1Present, bool channel2Present);

    MonitorChartView* View() const { return view_; }
    // The series, axes and numeric display as the model has them now.
    void Refresh(const monitor::MonitorChart& chart);
    void AddStateLines(const std::vector<std::string>& lines);
    void ClearStates();

    // Hiding leaves only the toolbar; `ToolbarHeight` is what remains.
    void SetCollapsed(bool collapsed);
    bool Collapsed() const;
    int ToolbarHeight() const;
    QToolButton* HideButton() const { return hide_; }
    QToolButton* ShowButton() const { return show_; }
    // The Save button's menu, filled by the exporter.
    QMenu* SaveMenu() const { return saveMenu_; }

signals:
    void parameterChanged(int entry);
    void hideRequested();
    void showRequested();
    void setTabsRequested();
    void lastRecordRequested();
    void saveRequested();
    void xPointsRequested();
    void settingsRequested();

private:
    QWidget* toolbar_;
    QComboBox* parameters_;
    QToolButton* hide_;
    QToolButton* show_;
    QMenu* saveMenu_;
    QSplitter* body_;
    MonitorChartView* view_;
    QLabel* value_;
    QListWidget* states_;
};

} // namespace kt::ui
