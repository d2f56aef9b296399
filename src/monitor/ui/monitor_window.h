#pragma once
// "Device Monitor": two stacked chart panels of live telemetry with the channels' state
// lists, a toolbar to choose the interface and output period, start and stop telemetry
// and run the channels' regulation modes. Created by the "Monitor" action, hidden by
// "Hide", destroyed when closed. The acquisition, the chart values and the exports are
// the monitor core's; this window wires them to the widgets.

#include "monitor/monitor_model.h"
#include "monitor/telemetry_acquisition.h"

#include <QElapsedTimer>
#include <QWidget>

#include <array>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

namespace kt::ui {

class AppContext;
class MonitorChartPanel;
class MonitorExporter;
class MonitorRunJournal;
class MonitorRunMenu;
class NumberField;

class MonitorWindow : public QWidget {
    Q_OBJECT
public:
    // Restores the persisted settings; `Open` shows the window.
    MonitorWindow(AppContext& context, QWidget* parent);
    ~MonitorWindow() override;

    // The "Monitor" action: refreshes the device status quietly, takes channel presence
    // from it and shows the window (initialising it the first time). Without a connection
    // it shows the window for recorded runs only.
    void Open();

    void btStartClick();
    void btStopClick();
    bool Running() const { return acquisition_.Running(); }
    const monitor::MonitorModel& Model() const { return model_; }
    const monitor::TelemetryAcquisition& Acquisition() const { return acquisition_; }
    MonitorExporter& Exporter() { return *exporter_; }
    MonitorRunMenu& RunMenu() { return *runMenu_; }
    MonitorRunJournal& RunJournal() { return *runJournal_; }
    // Writes the window's keys into the application's settings file (saved at exit).
    void WriteSettings();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildToolbar();
    void restoreSettings();
    void grInterfaceClick();
    void showPeriod();
    void selectInterface(monitor::TelemetryInterface selected);
    void cbChartTypeChange(int chart);
    void TelemetryTimerTimer();
    // The free-running reader's news of a record, on this thread.
    void recordArrived();
    void UpdateCharts();
    // The recorded run, if one is open, on both charts as they are now.
    void refreshOverlay();
    // A chart whose picture changed is drawn at once, or at the display rate's next slot
    // when one was drawn less than a display interval ago.
    void markDirty(int chart);
    void requestRepaint();
    void repaintCharts();
    void hover(int chart, QPointF position);
    void hidePanel(int chart);
    void showPanel(int chart);
    void fitHeight();
    void askPointsWindow();
    void editChart(int chart);
    // Channel presence, the interface and the buttons from the controller connected now.
    void takeController();
    void enableRunButtons();
    void askToTerminateRegulation();

    AppContext& context_;
    monitor::MonitorModel model_;
    monitor::TelemetryAcquisition acquisition_;
    std::array<MonitorChartPanel*, 2> panels_{};
    std::array<bool, 2> dirty_{false, false};
    MonitorRunMenu* runMenu_ = nullptr;
    MonitorRunJournal* runJournal_ = nullptr;
    MonitorExporter* exporter_ = nullptr;
    QGroupBox* grInterface_ = nullptr;
    QButtonGroup* interfaces_ = nullptr;
    NumberField* telemetryTime_ = nullptr;
    QToolButton* btRun_[2] = {nullptr, nullptr};
    QPushButton* btStart_ = nullptr;
    QPushButton* btStop_ = nullptr;
    QLabel* hintPane_ = nullptr;
    QLabel* runStatus_ = nullptr;
    QTimer* telemetryTimer_ = nullptr;
    QTimer* repaintTimer_ = nullptr; // single-shot, armed only while a chart waits to be drawn
    QElapsedTimer lastRepaint_;
    QElapsedTimer lastLook_;
    bool initialised_ = false;
    bool closing_ = false;
};

} // namespace kt::ui
