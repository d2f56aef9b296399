/*
 * Runs live telemetry for two charts: it starts and stops the acquisition, feeds each record to
 * the log, the model and the run journal, and redraws the charts at a limited rate. The telemetry
 * timer drives TelemetryTimerTimer, which takes records and either arms the timer again or sleeps
 * until recordArrived wakes it. Changes elsewhere only set a chart's dirty flag, and repaintCharts
 * draws the flagged ones. Open must run before settings are saved, since WriteSettings does
 * nothing until initialised_ is set. Hiding the window keeps the acquisition running, while
 * closing it ends the run and deletes the window.
 */
#include "monitor/ui/monitor_window.h"

#include "app/ui/app_context.h"
#include "app/ui/long_operation_guard.h"
#include "common/ui/number_field.h"
#include "monitor/clock_text.h"
#include "monitor/ui/chart_panel.h"
#include "monitor/ui/chart_settings_dialog.h"
#include "monitor/ui/monitor_chart_view.h"
#include "monitor/ui/monitor_exporter.h"
#include "monitor/ui/run_journal.h"
#include "monitor/ui/run_menu.h"
#include "settings/run_control.h"
#include "terminal/ui/macro_wait_link.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kt::ui {
namespace {

constexpr const char* kSection = "ProgramParams";
constexpr const char* kGeometrySection = "frmChart";
// Charts are drawn at most at display rate, not per record.
constexpr qint64 kRepaintMs = monitor::kFreeRunLookInterval.count();
// Applies to the free-running interface only; the command interface takes one record per tick.
constexpr int kRecordsPerTick = 64;
constexpr int kLowestPointsEntry = 10; // "x points" below 10 would make w 0
constexpr const char* kHelpTopic = "monitor";
// Also the mark by which btStartClick recognises its own message in the status bar and clears it
// without touching others.
constexpr const char* kNotStarted = "Not started: ";

std::string flag(bool value) {
    return value ? "1" : "0";
}

// A missing key gives the fallback, but a present one with any other text counts as false: "TRUE"
// or "yes" reads as false even when the fallback is true.
bool readFlag(const common::IniFile& ini, const char* key, bool fallback) {
    const auto value = ini.Value(kSection, key);
    if (!value) return fallback;
    return *value == "1" || *value == "true" || *value == "True";
}

} // namespace

MonitorWindow::MonitorWindow(AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), context_(context), model_(&ApplicationMacroWait(context)),
      acquisition_(context.device(), context.telemetryReady()) {
    acquisition_.SetOutputShare(&context.telemetryOutput());
    setObjectName("TfrmChart");
    setWindowTitle("Device Monitor");
    // close() therefore ends the life of the window, its panels and its timers. The toolbar's Hide
    // button calls hide() instead and keeps them.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Needs the layout made just above, to which it adds itself ahead of the panels. It also
    // creates runJournal_, which the connections further down use.
    buildToolbar();
    for (int i = 0; i < 2; ++i) {
        panels_[i] = new MonitorChartPanel(i, this);
        layout->addWidget(panels_[i], 1);
    }
    auto* status = new QStatusBar(this);
    status->setObjectName("Status");
    status->setSizeGripEnabled(true);
    hintPane_ = new QLabel("Save All", status);
    hintPane_->setObjectName("StatusHint");
    runStatus_ = new QLabel(status);
    runStatus_->setObjectName("RunStatus");
    status->addWidget(hintPane_, 1);
    status->addPermanentWidget(runStatus_);
    layout->addWidget(status);

    runMenu_ = new MonitorRunMenu(context_, this);
    exporter_ = new MonitorExporter(context_, model_, this);
    connect(exporter_, &MonitorExporter::reported, status,
            [status](const QString& text) { status->showMessage(text); });
    connect(runJournal_, &MonitorRunJournal::message, status,
            [status](const QString& text) { status->showMessage(text); });
    connect(runJournal_, &MonitorRunJournal::overlayChanged, this, &MonitorWindow::refreshOverlay);
    connect(runMenu_, &MonitorRunMenu::modeSent, this,
            [this](const QString& caption) { runStatus_->setText(caption); });

    for (int i = 0; i < 2; ++i) {
        MonitorChartPanel* panel = panels_[i];
        // Both Save menus are filled by the same exporter, so the log item shows the same state in
        // either.
        exporter_->FillMenu(panel->SaveMenu());
        connect(panel, &MonitorChartPanel::parameterChanged, this,
                [this, i] { cbChartTypeChange(i); });
        connect(panel, &MonitorChartPanel::hideRequested, this, [this, i] { hidePanel(i); });
        connect(panel, &MonitorChartPanel::showRequested, this, [this, i] { showPanel(i); });
        connect(panel, &MonitorChartPanel::setTabsRequested, this, [this, i] {
            model_.SetTabs(i);
            markDirty(i);
        });
        connect(panel, &MonitorChartPanel::lastRecordRequested, this, [this, i] {
            model_.LastRecord(i);
            markDirty(i);
        });
        connect(panel, &MonitorChartPanel::saveRequested, exporter_,
                &MonitorExporter::ExportToSpreadsheet);
        // Not tied to a chart index: the number of points applies to both charts.
        connect(panel, &MonitorChartPanel::xPointsRequested, this, &MonitorWindow::askPointsWindow);
        connect(panel, &MonitorChartPanel::settingsRequested, this, [this, i] { editChart(i); });
        connect(panel->View(), &MonitorChartView::hovered, this,
                [this, i](QPointF at) { hover(i, at); });
        // Both ends move by the same amount, so the visible span stays as it was. Dragging from x
        // 50 to x 45 emits 5 and turns a range of 0 to 100 into 5 to 105.
        connect(panel->View(), &MonitorChartView::scrolled, this, [this, i](double points) {
            monitor::MonitorChart& chart = model_.Chart(i);
            chart.bottom.min += points;
            chart.bottom.max += points;
            markDirty(i);
        });
    }

    telemetryTimer_ = new QTimer(this);
    telemetryTimer_->setObjectName("TelemetryTimer");
    // Each look arms the next one itself, so a slow exchange with the controller delays the
    // following tick instead of letting ticks pile up.
    telemetryTimer_->setSingleShot(true);
    telemetryTimer_->setTimerType(Qt::PreciseTimer);
    connect(telemetryTimer_, &QTimer::timeout, this, &MonitorWindow::TelemetryTimerTimer);
    // The queued call makes recordArrived run from this window's event loop, whichever thread the
    // listener is called on; widgets and the model are then touched from one thread only.
    acquisition_.SetRecordListener([this] {
        QMetaObject::invokeMethod(this, &MonitorWindow::recordArrived, Qt::QueuedConnection);
    });
    repaintTimer_ = new QTimer(this);
    // Single shot, so a burst of changes within one display interval ends in one repaint.
    repaintTimer_->setSingleShot(true);
    connect(repaintTimer_, &QTimer::timeout, this, &MonitorWindow::repaintCharts);

    // The main window's F1 does not reach this window, which is a window of its own.
    auto* help = new QAction("Help", this);
    help->setObjectName("miMonitorHelp");
    help->setShortcut(QKeySequence::HelpContents);
    connect(help, &QAction::triggered, this, [this] { emit context_.helpRequested(kHelpTopic); });
    addAction(help);

    connect(&context_, &AppContext::temperatureUnitChanged, this,
            [this](double, double offset) { model_.SetTemperatureOffset(offset); });
    connect(&context_, &AppContext::connectionClosing, this, [this] { close(); });
    connect(&context_, &AppContext::connectionChanged, this, [this](bool connected) {
        if (connected) takeController();
    });

    resize(980, 720);
    // Comes after resize() so that a saved geometry replaces the default size. Nothing is written
    // back meanwhile, because initialised_ is not set until Open.
    restoreSettings();
}

MonitorWindow::~MonitorWindow() {
    // The listener captures this window, so it is removed before the members are destroyed and no
    // record can post to a window that is going away.
    acquisition_.SetRecordListener({});
    telemetryTimer_->stop();
}

void MonitorWindow::buildToolbar() {
    auto* toolbar = new QWidget(this);
    toolbar->setObjectName("RzToolbar1");
    auto* bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(4, 2, 4, 2);

    grInterface_ = new QGroupBox("Telemetry interface", toolbar);
    grInterface_->setObjectName("grInterface");
    grInterface_->setToolTip("Select telemetry output");
    auto* choices = new QHBoxLayout(grInterface_);
    choices->setContentsMargins(6, 0, 6, 0);
    interfaces_ = new QButtonGroup(grInterface_);
    const char* names[] = {"rbCommand", "rbNonCommand"};
    const char* captions[] = {"Command", "Non command"};
    // The button ids 0 and 1 are cast to and from TelemetryInterface, so the order of the names
    // and captions must match the values of that enum.
    for (int i = 0; i < 2; ++i) {
        auto* choice = new QRadioButton(captions[i], grInterface_);
        choice->setObjectName(names[i]);
        interfaces_->addButton(choice, i);
        choices->addWidget(choice);
    }
    interfaces_->button(int(monitor::TelemetryInterface::NonCommand))->setChecked(true);
    // idClicked reports user clicks only. A button checked from code has to be passed on
    // explicitly, as selectInterface does.
    connect(interfaces_, &QButtonGroup::idClicked, this, &MonitorWindow::grInterfaceClick);
    bar->addWidget(grInterface_);

    bar->addWidget(new QLabel("Telemetry output \nperiod (1-255) ", toolbar));
    telemetryTime_ = new NumberField(toolbar, "TelemetryTime", "Telemetry output period", 0,
                                     monitor::kNonCommandPeriodMinimum, monitor::kPeriodMaximum);
    telemetryTime_->SetHint("The parameter period of output is set in 0.01 s.");
    showPeriod();
    // A refused text leaves the acquisition on the last period the field held.
    connect(telemetryTime_, &NumberField::Changed, this, [this] {
        if (!telemetryTime_->Value()) return;
        acquisition_.SetPeriod(int(*telemetryTime_->Value()));
        WriteSettings();
    });
    bar->addWidget(telemetryTime_);

    for (int i = 0; i < 2; ++i) {
        btRun_[i] = new QToolButton(toolbar);
        btRun_[i]->setObjectName(i == 0 ? "btRun1" : "btRun2");
        btRun_[i]->setText(i == 0 ? "Run ChN 1" : "Run ChN 2");
        btRun_[i]->setToolTip("Utilities");
        btRun_[i]->setToolButtonStyle(Qt::ToolButtonTextOnly);
        connect(btRun_[i], &QToolButton::clicked, this,
                [this, i] { runMenu_->PopUp(i, btRun_[i]); });
        bar->addWidget(btRun_[i]);
    }
    // Created here rather than in the constructor because the Journal button below needs its menu.
    runJournal_ = new MonitorRunJournal(context_, this);
    auto* journal = new QToolButton(toolbar);
    journal->setObjectName("btJournal");
    journal->setText("Journal");
    journal->setToolTip("Record runs, open a recorded run beside the live one");
    journal->setToolButtonStyle(Qt::ToolButtonTextOnly);
    journal->setPopupMode(QToolButton::InstantPopup);
    journal->setMenu(runJournal_->Menu());
    bar->addWidget(journal);
    bar->addStretch(1);
    auto button = [&](const char* name, const char* text, const char* hint) {
        auto* b = new QPushButton(text, toolbar);
        b->setObjectName(name);
        b->setToolTip(hint);
        bar->addWidget(b);
        return b;
    };
    btStart_ = button("btStart", "Start", "Start telemetry");
    btStop_ = button("btStop", "Stop", "Stop telemetry");
    QPushButton* btClose = button("btClose", "Hide", "Show main application form");
    connect(btStart_, &QPushButton::clicked, this, &MonitorWindow::btStartClick);
    connect(btStop_, &QPushButton::clicked, this, &MonitorWindow::btStopClick);
    // Telemetry goes on while the window is hidden: records are still charted and logged, and
    // showEvent asks for the drawing that was left out.
    connect(btClose, &QPushButton::clicked, this, [this] {
        WriteSettings();
        hide();
        if (parentWidget()) parentWidget()->activateWindow();
    });
    layout()->addWidget(toolbar);
}

void MonitorWindow::restoreSettings() {
    const common::IniFile& ini = context_.settingsFile();
    const int entries[2] = {
        int(ini.ReadInteger(kSection, "cbChartType1.ItemIndex", monitor::kDefaultChart1Entry)),
        int(ini.ReadInteger(kSection, "cbChartType2.ItemIndex", monitor::kDefaultChart2Entry))};
    for (int i = 0; i < 2; ++i) {
        // Both lists are filled as if both channels were present, so a saved entry can be selected
        // before the controller is asked. Open fills them again from the accepted presence.
        panels_[i]->FillParameterList(true, true);
        // A saved index that names no parameter becomes -1.
        panels_[i]->SetEntry(monitor::Parameter(entries[i]) ? entries[i] : -1);
        panels_[i]->ClearStates();
    }
    // The default of 10 is in units of 0.01 s, so it means one record every 100 ms.
    acquisition_.SetPeriod(int(ini.ReadInteger(kSection, "TelemetryTime.Value", 10)));
    showPeriod();
    const char* showKeys[2] = {"btShow1.Enabled", "btShow2.Enabled"};
    const char* hideKeys[2] = {"btHide1.Enabled", "btHide2.Enabled"};
    for (int i = 0; i < 2; ++i) {
        // A panel is collapsed only if its Show button was saved as enabled and its Hide button as
        // disabled. Missing keys, or both saved as enabled, leave it open.
        const bool collapsed =
            readFlag(ini, showKeys[i], false) && !readFlag(ini, hideKeys[i], true);
        panels_[i]->SetCollapsed(collapsed);
    }
    if (auto geometry = ini.Value(kGeometrySection, "Geometry"))
        restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*geometry)));
}

void MonitorWindow::WriteSettings() {
    if (!initialised_) return; // nothing the user chose yet
    common::IniFile& ini = context_.settingsFile();
    ini.Set(kSection, "cbChartType1.ItemIndex", std::to_string(panels_[0]->Entry()));
    ini.Set(kSection, "cbChartType2.ItemIndex", std::to_string(panels_[1]->Entry()));
    // Taken from the acquisition and not from the field, which may hold text that was refused.
    ini.Set(kSection, "TelemetryTime.Value", std::to_string(acquisition_.Period()));
    // The collapsed state is stored as the enabled state of the Show and Hide buttons, the form in
    // which restoreSettings reads it.
    ini.Set(kSection, "btShow1.Enabled", flag(panels_[0]->ShowButton()->isEnabled()));
    ini.Set(kSection, "btShow2.Enabled", flag(panels_[1]->ShowButton()->isEnabled()));
    ini.Set(kSection, "btHide1.Enabled", flag(panels_[0]->HideButton()->isEnabled()));
    ini.Set(kSection, "btHide2.Enabled", flag(panels_[1]->HideButton()->isEnabled()));
    ini.Set(kGeometrySection, "Geometry", saveGeometry().toBase64().toStdString());
}

void MonitorWindow::Open() {
    // Must come first: the lists filled below depend on the channel presence it puts into the
    // model.
    takeController();
    if (!initialised_) {
        for (MonitorChartPanel* panel : panels_)
            panel->FillParameterList(model_.States().AcceptedPresence(0),
                                     model_.States().AcceptedPresence(1));
        // From here the restored choices reach the acquisition and the model, through the same
        // handlers a click would run. Their own calls to WriteSettings return at once because
        // initialised_ is still false; one write follows after it is set.
        grInterfaceClick();
        model_.ApplyTemperatureUnit(context_.temperatureOffset());
        cbChartTypeChange(0);
        cbChartTypeChange(1);
        initialised_ = true;
        WriteSettings();
    }
    show();
    raise();
    activateWindow();
}

void MonitorWindow::takeController() {
    // Without a controller the window shows recorded runs alone: nothing to start or run.
    const bool connected = context_.connected();
    btStart_->setEnabled(connected);
    btStop_->setEnabled(connected);
    // Read before the presence and the Run buttons are worked out, since both use the status it
    // fills.
    if (connected) settings::ReadAllDevicesStatus(context_.device(), context_.status(), true);
    // With no controller both channels are accepted, so the parameters of a recorded run can be
    // chosen for either.
    for (int ch = 0; ch < 2; ++ch)
        model_.States().SetAcceptedPresence(ch,
                                            !connected || context_.status().channel[ch].ChlPresent);
    enableRunButtons();
    // Free-running telemetry needs the second port slot to be open. Without it the choice is
    // locked, and with a controller connected the selection falls back to Command.
    const bool freeRunning = connected && context_.device().GetPortSlot(1).handle != nullptr;
    grInterface_->setEnabled(freeRunning);
    if (connected && !freeRunning) selectInterface(monitor::TelemetryInterface::Command);
}

void MonitorWindow::enableRunButtons() {
    for (int ch = 0; ch < 2; ++ch)
        btRun_[ch]->setEnabled(context_.connected() && context_.status().channel[ch].ChlPresent);
}

void MonitorWindow::grInterfaceClick() {
    // The lowest period depends on the interface, so the interface is selected before showPeriod
    // sets the field's range.
    acquisition_.SelectInterface(monitor::TelemetryInterface(interfaces_->checkedId()));
    showPeriod();
    WriteSettings();
}

void MonitorWindow::showPeriod() {
    // The period is the program's choice until START asks the controller for it.
    const QSignalBlocker quiet(telemetryTime_);
    // The range is set before the value so that the value is judged by the limits of the current
    // interface. With signals blocked, neither step can reach the Changed handler and send an
    // in-between value back to the acquisition.
    telemetryTime_->SetRange(acquisition_.PeriodMinimum(), monitor::kPeriodMaximum);
    telemetryTime_->SetTypedValue(acquisition_.Period());
}

void MonitorWindow::selectInterface(monitor::TelemetryInterface selected) {
    interfaces_->button(int(selected))->setChecked(true);
    // Checking a button runs no click handler; the acquisition must use what is shown.
    if (acquisition_.Interface() != selected) grInterfaceClick();
}

void MonitorWindow::cbChartTypeChange(int chart) {
    const bool wasRunning = acquisition_.Running();
    // Stopping also ends the current run in the journal; the restart below opens another with the
    // new pair of entries and clears both charts.
    if (wasRunning) btStopClick();
    const int entry = panels_[chart]->Entry();
    model_.SetParameter(chart, entry);
    acquisition_.SetChartEntry(chart, entry);
    refreshOverlay();
    if (wasRunning) {
        // Runs while the acquisition is stopped and already knows the new entry, ahead of the
        // restart.
        acquisition_.SendOutput();
        btStartClick();
    }
    markDirty(chart);
    WriteSettings();
}

void MonitorWindow::btStartClick() {
    if (!context_.connected() || RefusedByLongOperation(context_, this)) return;
    auto* status = findChild<QStatusBar*>("Status");
    // A refused period ends the start before anything is cleared, so the previous curves stay on
    // screen.
    if (!telemetryTime_->Value()) {
        status->showMessage(kNotStarted + telemetryTime_->Problem());
        return;
    }
    if (status->currentMessage().startsWith(kNotStarted)) status->clearMessage();
    model_.ClearForStart();
    for (MonitorChartPanel* panel : panels_) {
        panel->ClearStates();
        panel->View()->HidePointAnnotation();
    }
    markDirty(0);
    markDirty(1);
    enableRunButtons();
    // The field's value goes in before Start(). showPeriod then displays the period the
    // acquisition holds afterwards, which need not be the one typed.
    acquisition_.SetPeriod(int(*telemetryTime_->Value()));
    acquisition_.Start();
    showPeriod();
    // Repeated after Start() because the recorded run is spaced by the output period, and that may
    // have just changed.
    refreshOverlay();
    if (acquisition_.Running()) runJournal_->RunStarted({panels_[0]->Entry(), panels_[1]->Entry()});
    // A delay of 0 takes the first look on the next pass of the event loop. If the start failed,
    // the tick finds nothing running and returns.
    telemetryTimer_->start(0);
}

void MonitorWindow::btStopClick() {
    // Stopped first, so no further tick is due once the acquisition has ended.
    telemetryTimer_->stop();
    acquisition_.Stop();
    runJournal_->RunStopped();
}

void MonitorWindow::TelemetryTimerTimer() {
    if (!acquisition_.Running()) return;
    // Marks the time of this look; recordArrived measures from it to hold the next one back.
    lastLook_.start();
    // A worker's long operation holds the controller (DAC tuning, Z measurement): skip the
    // exchange, keep the pace.
    if (!context_.device().LongOperation().empty() &&
        acquisition_.Interface() == monitor::TelemetryInterface::Command) {
        // Only the command interface pauses like this, since its looks are exchanges on the line.
        // Free-running records are still collected during the operation.
        telemetryTimer_->start(acquisition_.NextTickDelay(false));
        return;
    }
    // The reader may have several records waiting when lines come faster than ticks;
    // each is charted, a bounded number per tick so the window stays responsive. In the
    // command interface every look is an exchange on the line: one per tick.
    const int most =
        acquisition_.Interface() == monitor::TelemetryInterface::NonCommand ? kRecordsPerTick : 1;
    bool fresh = false;
    // The count is tested before Tick() is called, so once the limit is reached no further record
    // is taken and dropped; it waits for the next look.
    for (int taken = 0; taken < most && acquisition_.Tick(); ++taken) {
        UpdateCharts();
        fresh = true;
    }
    // Ticks that bring records come at most at display rate (free-running looks) or once a
    // period (command exchanges): the new points are drawn now, in this same wake-up.
    if (fresh) repaintCharts();
    // Tested again because the acquisition may have stopped while the records were taken and
    // handled.
    if (!acquisition_.Running()) return;
    // Free-running records that come slower than the display's rate wake the window as they
    // arrive, and so does the next record after a look that found none.
    const bool slow = acquisition_.Period() * 10 >= kRepaintMs;
    // Sleeping is tried only after an empty look or with a slow period; a period of 10, for
    // instance, is compared as 100 ms. If SleepUntilRecord() returns false, or records come faster
    // than the display's rate, the timer sets the pace.
    if ((!fresh || slow) && acquisition_.SleepUntilRecord()) return;
    telemetryTimer_->start(acquisition_.NextTickDelay(fresh));
}

void MonitorWindow::recordArrived() {
    // The call was queued, so telemetry may have been stopped since. An active timer will pick up
    // the record anyway.
    if (!acquisition_.Running() || telemetryTimer_->isActive()) return;
    // Still no more than one look per display interval.
    const qint64 since = lastLook_.isValid() ? lastLook_.elapsed() : kRepaintMs;
    // If the last look was 5 ms ago, the timer waits for the display interval less those 5 ms.
    // With no earlier look, the record is taken at once.
    if (since >= kRepaintMs)
        TelemetryTimerTimer();
    else
        telemetryTimer_->start(int(kRepaintMs - since));
}

void MonitorWindow::UpdateCharts() {
    exporter_->LogRecord(acquisition_.Record(), acquisition_.Mask());
    // Read from the settings for each record, so a number of points changed elsewhere takes effect
    // with the next one.
    model_.SetPointsWindow(context_.settings().chartPoints);
    const monitor::ChartUpdate update =
        model_.UpdateCharts(acquisition_.Record(), monitor::LocalTimeText("%H:%M:%S "));
    for (int i = 0; i < 2; ++i) {
        panels_[i]->AddStateLines(update.stateLines[i]);
        // The flag is set without asking for a repaint, because the tick that calls this draws
        // once after its last record.
        if (update.plotted[i] || update.unitApplied) dirty_[i] = true;
    }
    // A temperature unit just applied shifts the recorded run's values as well, so both overlays
    // are computed again with the new offset.
    if (update.unitApplied) return refreshOverlay();
    runJournal_->RecordUpdate(acquisition_.Record(),
                              {model_.States().PresentNow(0), model_.States().PresentNow(1)});
}

void MonitorWindow::refreshOverlay() {
    // Live points come one per output period, so the run's times map onto the same steps.
    const double intervalMs = acquisition_.Period() * 10.0;
    const std::string name = runJournal_->OverlayName();
    for (int i = 0; i < 2; ++i) {
        model_.SetOverlay(i,
                          runJournal_->OverlayPoints(model_.Chart(i).entry, intervalMs,
                                                     model_.TemperatureOffset()),
                          name);
        markDirty(i);
    }
}

void MonitorWindow::markDirty(int chart) {
    dirty_[chart] = true;
    requestRepaint();
}

void MonitorWindow::requestRepaint() {
    // A repaint already pending will draw this change too.
    if (repaintTimer_->isActive()) return;
    const qint64 since = lastRepaint_.isValid() ? lastRepaint_.elapsed() : kRepaintMs;
    // Waits for what is left of the display interval. After a longer pause the difference is
    // negative and is clamped to 0, which draws on the next pass of the event loop.
    repaintTimer_->start(int(std::clamp<qint64>(kRepaintMs - since, 0, kRepaintMs)));
}

void MonitorWindow::repaintCharts() {
    // A tick calls this directly, so a pending repaint is dropped as already done.
    repaintTimer_->stop();
    // Returns before the dirty flags are cleared; showEvent relies on them to know what to draw.
    if (!isVisible()) return; // drawn when shown again
    lastRepaint_.start();
    for (int i = 0; i < 2; ++i) {
        if (!dirty_[i]) continue;
        dirty_[i] = false;
        panels_[i]->Refresh(model_.Chart(i));
    }
}

void MonitorWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (dirty_[0] || dirty_[1]) requestRepaint();
}

void MonitorWindow::hover(int chart, QPointF position) {
    const auto index = panels_[chart]->View()->FindNearestPoint(model_.Chart(chart), position);
    if (!index) return;
    for (int i = 0; i < 2; ++i)
        panels_[i]->View()->ShowPointAnnotation(model_.Chart(i), *index);
}

void MonitorWindow::hidePanel(int chart) {
    panels_[chart]->SetCollapsed(true);
    fitHeight();
    // Written after the panel has changed, since the settings are read from its buttons.
    WriteSettings();
}

void MonitorWindow::showPanel(int chart) {
    panels_[chart]->SetCollapsed(false);
    fitHeight();
    WriteSettings();
}

void MonitorWindow::fitHeight() {
    QVBoxLayout* column = static_cast<QVBoxLayout*>(layout());
    // A stretch of 0 gives a collapsed panel no share of the spare height, so the open one takes
    // it all.
    for (int i = 0; i < 2; ++i)
        column->setStretchFactor(panels_[i], panels_[i]->Collapsed() ? 0 : 1);
    // With both panels collapsed nothing is left to fill the height, so the window shrinks to its
    // minimum and keeps its width.
    if (panels_[0]->Collapsed() && panels_[1]->Collapsed())
        resize(width(), minimumSizeHint().height());
}

void MonitorWindow::askPointsWindow() {
    bool ok = false;
    const QString typed =
        QInputDialog::getText(this, "x points", "value", QLineEdit::Normal,
                              QString::number(10 * context_.settings().chartPoints), &ok);
    if (!ok) return;
    bool integer = false;
    // Text such as "12.5", or a number too large for an int, clears the flag and is refused below.
    const int points = typed.trimmed().toInt(&integer);
    if (!integer || points < kLowestPointsEntry) {
        QMessageBox::critical(this, "Input ERROR!",
                              "Enter a whole number of points, at least " +
                                  QString::number(kLowestPointsEntry) + ".");
        return;
    }
    // The setting holds a tenth of the number typed, and the division drops the rest: 57 is stored
    // as 5 and shown as 50 the next time. The lower limit of 10 keeps the stored value at 1 or
    // more.
    context_.settings().chartPoints = points / 10;
    model_.SetPointsWindow(points / 10);
}

void MonitorWindow::editChart(int chart) {
    // The width arrives as a whole number, so the view's initial pen of 1.5 is offered as 1, and
    // accepting the dialog unchanged sets it to 1.
    ChartSettingsDialog dialog(model_.Chart(chart).left, panels_[chart]->View()->LineWidth(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    model_.Chart(chart).left = dialog.LeftAxis();
    panels_[chart]->View()->SetLineWidth(dialog.LineWidth());
    markDirty(chart);
}

void MonitorWindow::closeEvent(QCloseEvent* event) {
    // The question below runs an event loop in which a second close can arrive. That one is
    // accepted without asking again or ending the run twice.
    if (closing_) return event->accept();
    closing_ = true;
    // Stopped before the question, so that no tick exchanges data with the controller while the
    // box is open.
    telemetryTimer_->stop();
    // A controller whose line hung up is told nothing and asked about nothing: it is gone,
    // and its last status would only be a stale one.
    if (context_.connection().ControllerReachable()) {
        askToTerminateRegulation();
        acquisition_.Stop();
    } else {
        acquisition_.Abandon();
    }
    runJournal_->RunStopped();
    exporter_->StopLog();
    model_.ClearForStart();
    for (MonitorChartPanel* panel : panels_)
        panel->View()->HidePointAnnotation();
    // Must come before initialised_ is cleared, or the write would be skipped.
    WriteSettings();
    initialised_ = false;
    event->accept();
}

void MonitorWindow::askToTerminateRegulation() {
    settings::MainWindowStatus& status = context_.status();
    // Read afresh, because regulation may have changed since the window last took the status.
    settings::ReadAllDevicesStatus(context_.device(), status, true);
    const std::string lines =
        settings::RegulatingChannelLines(status, context_.temperatureOffset());
    if (lines.empty()) return;
    QMessageBox box(QMessageBox::Warning, "Warning",
                    QString::fromStdString(settings::TerminateRegulationQuestion(lines)),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // Any answer but Yes leaves the channels regulating, and closing goes on in either case.
    if (box.exec() != QMessageBox::Yes) return;
    // After Yes both channels are set to idle, including one that was not regulating.
    for (std::uint8_t ch = 0; ch < 2; ++ch)
        context_.device().SetRegulationMode(ch, protocol::kModeIdle, 0, settings::kRunAttempts);
}

} // namespace kt::ui
