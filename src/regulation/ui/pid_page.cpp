/*
 * Lets the user tune a channel's PID regulation and watch the result. Typed values are converted
 * to kelvin and go through bench_ to the controller; while a run is on, timerPid_ ticks bench_ for
 * samples, which the chart reads straight from the bench's run vector and the series list mirrors
 * row by row. AUTO-PID is separate: autoPid_ holds the wait for the controller, waitTimer_ polls
 * it, and finishAutoPid is the one way back to normal controls. User commands pass mayTalk first,
 * while automatic paths check the connection and long operations without asking.
 */
#include "regulation/ui/pid_page.h"

#include "app/ui/app_context.h"
#include "app/ui/long_operation_guard.h"
#include "app/ui/main_actions.h"
#include "common/atomic_file.h"
#include "common/temperature_unit.h"
#include "common/ui/number_field.h"
#include "common/ui/tick_cell_delegate.h"
#include "protocol/exchange_failure.h"
#include "regulation/ui/pid_chart_view.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLCDNumber>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace kt::ui {
namespace {

const char* const kAdcNames[7] = {"Up", "U1", "U2", "I1", "I2", "T1", "T2"};
constexpr int kWaitTickMs = 250;
constexpr double kLowestSetpoint = common::kCelsiusOffset; // in the display unit
constexpr double kHighestSetpoint = 1000;

NumberField* coefficientSpin(const char* name, const QString& field, QWidget* parent) {
    auto* spin = new NumberField(parent, name, field, 3, 0, 100);
    spin->SetSingleStep(0.01);
    return spin;
}

QString threeDecimals(double value) {
    return QString::number(value, 'f', 3);
}

QToolButton* setButton(const char* name, const QString& hint, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText("Set");
    button->setToolTip(hint);
    return button;
}

// "#.##": at most two decimals, no trailing zeros.
QString shortNumber(double value) {
    QString text = QString::number(value, 'f', 2);
    if (text.contains('.')) {
        // The loop stops at the decimal point, so 300.00 becomes "300." and then "300" without
        // losing the zeros of the whole part, and 12.50 becomes "12.5".
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.')) text.chop(1);
    }
    return text;
}

QString setpointCaption(double offset) {
    return QString::fromStdString("PID Setpoint " + common::BracketedUnit(offset) + ":");
}

} // namespace

PidPage::PidPage(AppContext& context, MainWindowServices& window)
    : MainPage(context), window_(window), bench_(context.device(), context.telemetryOutput()),
      chartSettingsPath_(QString::fromStdString(context.dataFolder()) + regulation::kPidChartFile) {
    setObjectName("TabPID");
    auto* layout = new QHBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    // Both builders must run before the rest of the constructor, which uses chart_, state_, the
    // buttons and deviceControls_.
    splitter->addWidget(buildControls());
    splitter->addWidget(buildChart());
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter);

    timerPid_.setObjectName("TimerPID");
    connect(&timerPid_, &QTimer::timeout, this, &PidPage::TimerPIDTimer);
    waitTimer_.setInterval(kWaitTickMs);
    connect(&waitTimer_, &QTimer::timeout, this, &PidPage::autoPidTick);
    connect(&context, &AppContext::connectionChanged, this, &PidPage::connectionChanged);
    connect(&context, &AppContext::connectionClosing, this, [this] {
        // The wait is closed before the run, because btStopPidClick sends its stop only while the
        // device reports no long operation.
        stopWaiting();
        if (autoPid_) finishAutoPid(autoPid_->Outcome());
        if (bench_.Running()) btStopPidClick();
        timerPid_.stop();
    });
    connect(&context, &AppContext::temperatureUnitChanged, this, &PidPage::unitChanged);

    // The chart keeps this pointer, so later changes to the runs need just a Redraw or Refresh.
    // Calling SetRuns again would be needed only for another vector.
    chart_->SetRuns(&bench_.Runs(), context.temperatureOffset(),
                    QString::fromStdString(common::UnitSymbol(context.temperatureOffset())));
    const QString settingsPath = ChartSettingsPath();
    // Without a file the chart keeps its default look and nothing is reported. A file that fails
    // to load also leaves the defaults, but the reason goes to the terminal; warnings are listed
    // in both cases.
    if (QFileInfo::exists(settingsPath)) {
        const regulation::PidChartSettingsResult loaded =
            regulation::LoadPidChartSettings(settingsPath.toStdString());
        if (loaded.ok) chart_->ApplySettings(loaded.settings);
        for (const std::string& warning : loaded.warnings)
            context.appendTerminal("PID.tee: " + QString::fromStdString(warning));
        if (!loaded.ok) context.appendTerminal("PID.tee: " + QString::fromStdString(loaded.error));
    }
    // Signals tell of later changes only, so the present state is applied by hand.
    connectionChanged(context.connected());
}

PidPage::~PidPage() {
    // The wait's worker probes the controller object: it ends before the page goes.
    autoPid_.reset();
}

QWidget* PidPage::buildControls() {
    auto* panel = new QWidget(this);
    panel->setMaximumWidth(380);
    auto* column = new QVBoxLayout(panel);

    // The controls that talk to the device have a parent of their own. Disabling it during
    // AUTO-PID leaves the wait box with its "Stop waiting" button, the display and the state text
    // usable, since these belong to the outer panel.
    deviceControls_ = new QWidget(panel);
    auto* controls = new QVBoxLayout(deviceControls_);
    controls->setContentsMargins(0, 0, 0, 0);

    auto* channels = new QHBoxLayout;
    chnPid1_ = new QRadioButton("Channel #1", deviceControls_);
    chnPid1_->setObjectName("chnPid1");
    chnPid1_->setChecked(true);
    chnPid2_ = new QRadioButton("Channel #2", deviceControls_);
    chnPid2_->setObjectName("chnPid2");
    channels->addWidget(chnPid1_);
    channels->addWidget(chnPid2_);
    controls->addLayout(channels);
    // clicked, not toggled: a switch toggles both radio buttons and would read the channel twice.
    // Clicking the channel already chosen reads it again.
    for (QRadioButton* radio : {chnPid1_, chnPid2_})
        connect(radio, &QRadioButton::clicked, this, &PidPage::chnPid1Click);

    auto* form = new QFormLayout;
    auto row = [&](QWidget* field, QToolButton* button) {
        auto* line = new QHBoxLayout;
        line->addWidget(field, 1);
        if (button) line->addWidget(button);
        return line;
    };
    spinKP_ = coefficientSpin("spinKP", "Kp", deviceControls_);
    spinKI_ = coefficientSpin("spinKI", "Ki", deviceControls_);
    spinKD_ = coefficientSpin("spinKD", "Kd", deviceControls_);
    auto* set1 = setButton("JvSpeedButton1", "Set Proportional coefficient", deviceControls_);
    auto* set2 = setButton("JvSpeedButton2", "Set integral coefficient", deviceControls_);
    auto* set3 = setButton("JvSpeedButton3", "Set differential coefficient", deviceControls_);
    form->addRow("Proportional coefficient:", row(spinKP_, set1));
    form->addRow("Integral coefficient:", row(spinKI_, set2));
    form->addRow("Differential coefficient:", row(spinKD_, set3));
    spinSetPointPID_ = new NumberField(deviceControls_, "spinSetPointPID", "PID Setpoint", 2,
                                       kLowestSetpoint, kHighestSetpoint);
    spinSetPointPID_->SetSingleStep(0.01);
    auto* set4 = setButton("JvSpeedButton4", "Set PID Setpoint", deviceControls_);
    setpointLabel_ = new QLabel(setpointCaption(0), deviceControls_);
    setpointLabel_->setObjectName("RzLabel76");
    form->addRow(setpointLabel_, row(spinSetPointPID_, set4));
    spinTelTime_ =
        new NumberField(deviceControls_, "spinTelTime", "Telemetry output period", 0, 1, 255);
    // The page's own default: the controller is asked for it only by START.
    spinTelTime_->SetTypedValue(10);
    auto* set5 = setButton("JvSpeedButton5", "Set telemetry output", deviceControls_);
    set5->setEnabled(false); // it has never done anything: the period goes out with START
    form->addRow("Telemetry output period (1..255)", row(spinTelTime_, set5));
    controls->addLayout(form);
    // All three buttons share one slot, which writes the three coefficients together. Pressing
    // "Set" beside Kp therefore also sends what is typed in Ki and Kd.
    for (QToolButton* b : {set1, set2, set3})
        connect(b, &QToolButton::clicked, this, &PidPage::JvSpeedButton1Click);
    connect(set4, &QToolButton::clicked, this, &PidPage::JvSpeedButton4Click);
    // Enter in a field sets what that field's button sets.
    for (NumberField* field : {spinKP_, spinKI_, spinKD_})
        connect(field, &NumberField::Confirmed, this, &PidPage::JvSpeedButton1Click);
    connect(spinSetPointPID_, &NumberField::Confirmed, this, &PidPage::JvSpeedButton4Click);

    auto* buttons = new QHBoxLayout;
    btStartPid_ = new QPushButton("START", deviceControls_);
    btStartPid_->setObjectName("btStartPid");
    btStartPid_->setToolTip("Start regulation");
    btStopPid_ = new QPushButton("STOP", deviceControls_);
    btStopPid_->setObjectName("btStopPid");
    btStopPid_->setToolTip("Stop regulation");
    btAutoPid_ = new QPushButton("AUTO-PID", deviceControls_);
    btAutoPid_->setObjectName("RzBitBtn13");
    btAutoPid_->setToolTip("Start AUTO-PID function");
    buttons->addWidget(btStartPid_);
    buttons->addWidget(btStopPid_);
    buttons->addWidget(btAutoPid_);
    controls->addLayout(buttons);
    connect(btStartPid_, &QPushButton::clicked, this, &PidPage::btStartPidClick);
    connect(btStopPid_, &QPushButton::clicked, this, &PidPage::btStopPidClick);
    connect(btAutoPid_, &QPushButton::clicked, this, &PidPage::RzBitBtn13Click);

    auto* adcGroup = new QGroupBox("ADC channels", deviceControls_);
    adcGroup->setObjectName("CheckGroupADC");
    auto* adcRow = new QHBoxLayout(adcGroup);
    // The index of a box is also its bit in the controller's mask: "I1" is index 3, so its bit has
    // the value 8. Reordering kAdcNames would relabel the channels.
    for (int i = 0; i < 7; ++i) {
        adc_[i] = new QCheckBox(kAdcNames[i], adcGroup);
        adc_[i]->setObjectName(QString("CheckGroupADC_%1").arg(i));
        adcRow->addWidget(adc_[i]);
        // toggled also fires when code sets a tick, so code that does so has to raise adcFilling_
        // first.
        connect(adc_[i], &QCheckBox::toggled, this, [this, i] { CheckGroupADCChange(i); });
    }
    controls->addWidget(adcGroup);
    column->addWidget(deviceControls_);

    waitBox_ = new QWidget(panel);
    waitBox_->setObjectName("grpAutoPidWait");
    auto* waitLayout = new QVBoxLayout(waitBox_);
    waitText_ = new QLabel(waitBox_);
    waitText_->setObjectName("lbAutoPidWait");
    waitText_->setWordWrap(true);
    waitProgress_ = new QProgressBar(waitBox_);
    waitProgress_->setObjectName("progressAutoPid");
    // The bar counts seconds up to the wait limit, and its text shows the seconds (%v) instead of
    // a percentage.
    waitProgress_->setRange(0, int(regulation::kZMeterWaitLimit.count()));
    waitProgress_->setFormat("%v sec");
    auto* stopWait = new QPushButton("Stop waiting", waitBox_);
    stopWait->setObjectName("btStopWaitPid");
    stopWait->setToolTip("Stop waiting for the controller; it finishes its tuning on its own");
    waitLayout->addWidget(waitText_);
    waitLayout->addWidget(waitProgress_);
    waitLayout->addWidget(stopWait);
    waitBox_->hide();
    connect(stopWait, &QPushButton::clicked, this, &PidPage::stopWaiting);
    column->addWidget(waitBox_);

    led_ = new QLCDNumber(8, panel);
    led_->setObjectName("LedValue1");
    led_->setSegmentStyle(QLCDNumber::Flat);
    led_->setMinimumHeight(48);
    column->addWidget(led_);
    state_ = new QLabel(panel);
    state_->setObjectName("lbPidState");
    state_->setWordWrap(true);
    column->addWidget(state_);
    column->addStretch(1);
    return panel;
}

QWidget* PidPage::buildChart() {
    auto* panel = new QWidget(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    auto* tools = new QHBoxLayout;
    auto tool = [&](const char* name, const QString& text, const QString& hint) {
        auto* button = new QToolButton(panel);
        button->setObjectName(name);
        button->setText(text);
        button->setToolTip(hint);
        tools->addWidget(button);
        return button;
    };
    auto* clear = tool("btClear", "Clear disabled series", "Clear disabled series");
    auto* zoom = tool("btZoom", "Resize", "Resize Chart to max");
    auto* save = tool("ChartSave", "Save", "Save current settings to PID.tee file");
    auto* copy = tool("btCopyChart", "Copy", "Copy to clipboard");
    auto* exportCsv =
        tool("btExportRun", "Export CSV", "Save the selected run's samples to a CSV file");
    auto* legend = tool("btLegend", "Legend", "Show the legend");
    auto* grid = tool("btGrid", "Grid", "Show the grid");
    tools->addStretch(1);
    column->addLayout(tools);
    connect(clear, &QToolButton::clicked, this, &PidPage::btClearClick);
    connect(zoom, &QToolButton::clicked, this, &PidPage::btZoomClick);
    connect(save, &QToolButton::clicked, this, &PidPage::ChartSaveClick);
    connect(copy, &QToolButton::clicked, this, &PidPage::copyChart);
    connect(exportCsv, &QToolButton::clicked, this, &PidPage::exportRun);

    auto* body = new QSplitter(Qt::Horizontal, panel);
    chart_ = new PidChartView(body);
    seriesList_ = new QListWidget(body);
    seriesList_->setObjectName("lbPidSeries");
    seriesList_->setItemDelegate(new TickBoxDelegate(seriesList_));
    seriesList_->setToolTip("Runs: untick to disable, then \"Clear disabled series\"");
    body->addWidget(chart_);
    body->addWidget(seriesList_);
    seriesList_->setMinimumWidth(160);
    seriesList_->setMaximumWidth(240);
    seriesList_->setWordWrap(true);
    seriesList_->setTextElideMode(Qt::ElideNone);
    seriesList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body->setStretchFactor(0, 1);
    body->setStretchFactor(1, 0);
    column->addWidget(body, 1);
    // Row and run share one index, so the tick goes straight into the bench's run and the redraw
    // hides or shows its series. itemChanged also fires for a new text or icon, which is why
    // refreshSeriesList blocks the list's signals while it fills the rows.
    connect(seriesList_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int row = seriesList_->row(item);
        auto& runs = bench_.Runs();
        if (row < 0 || row >= int(runs.size())) return;
        runs[std::size_t(row)].active = item->checkState() == Qt::Checked;
        chart_->Redraw();
    });

    for (QToolButton* toggle : {legend, grid})
        toggle->setCheckable(true);
    legend->setChecked(chart_->Settings().legendVisible);
    grid->setChecked(chart_->Settings().gridVisible);
    connect(legend, &QToolButton::toggled, this, [this](bool on) {
        // Starts from the chart's current settings and changes one field, so the title, line width
        // and grid stay as they are. The grid button below works the same way.
        regulation::PidChartSettings settings = chart_->Settings();
        settings.legendVisible = on;
        chart_->ApplySettings(settings);
    });
    connect(grid, &QToolButton::toggled, this, [this](bool on) {
        regulation::PidChartSettings settings = chart_->Settings();
        settings.gridVisible = on;
        chart_->ApplySettings(settings);
    });
    return panel;
}

QString PidPage::ChartSettingsPath() const {
    return chartSettingsPath_;
}

// The gate for commands the user gives. Without a connection it refuses silently; otherwise the
// answer depends on whether a long operation is in the way. Callers must leave the controller
// alone when it returns false.
bool PidPage::mayTalk() {
    if (!context().connected()) return false;
    return !RefusedByLongOperation(context(), window_.Window());
}

void PidPage::showRefusal(const QString& what, const std::string& reason) {
    QMessageBox::warning(window_.Window(), "PID",
                         QString("Channel #%1: %2 failed: %3")
                             .arg(bench_.Channel() + 1)
                             .arg(what, QString::fromStdString(reason)));
}

// Brings the page up to date with the controller when it is entered. It returns silently when
// there is no connection or a long operation is on, since nobody pressed a button that needs an
// answer. The channel's presence is passed on before the channel is read.
void PidPage::Activate() {
    if (!context().connected() || !protocol::LongOperationText(context().device()).empty()) return;
    const auto& status = context().status();
    bench_.SetPresence(status.channel[0].ChlPresent, status.channel[1].ChlPresent);
    // During a run the fields and the selected channel are left as they are.
    if (!bench_.Running()) chnPid1Click();
    bench_.Enter();
    readAdcMask();
    if (bench_.Running()) {
        bench_.Resume();
        // Starting without an argument reuses the interval that btStartPidClick set for this run.
        timerPid_.start();
    }
}

void PidPage::readAdcMask() {
    std::uint8_t mask = 0;
    // A failed read leaves both the ticks and adcMask_ as they were.
    if (!context().device().ReadAdcChannels(mask)) return;
    adcMask_ = mask;
    // Without this flag each setChecked that changes a box would run CheckGroupADCChange and write
    // a half-filled mask back to the controller.
    adcFilling_ = true;
    for (int i = 0; i < 7; ++i)
        adc_[i]->setChecked(mask & (1u << i));
    adcFilling_ = false;
}

// Serves both radio buttons, and is also called to reread the current channel by Activate and
// after AUTO-PID. The bench's channel follows the buttons even without a connection; only the
// reading needs one.
void PidPage::chnPid1Click() {
    bench_.SelectChannel(chnPid2_->isChecked() ? 1 : 0);
    if (!context().connected()) return;
    regulation::PidCoefficients k;
    float setpoint = 0;
    std::string reason;
    if (!bench_.ReadChannel(k, setpoint, reason)) {
        const QString why = QString("Channel #%1: reading failed: %2")
                                .arg(bench_.Channel() + 1)
                                .arg(QString::fromStdString(reason));
        state_->setText(why);
        // Marks all four fields as not read, so that values from the other channel or an earlier
        // reading do not pass for this channel's.
        for (NumberField* field : {spinKP_, spinKI_, spinKD_, spinSetPointPID_})
            field->ShowNotRead(why);
        return;
    }
    state_->clear();
    // The controller works in kelvin and the field in the display unit: with an offset of -273.15,
    // a setpoint of 300 K is shown as 26.85.
    spinSetPointPID_->ShowControllerValue(setpoint + context().temperatureOffset());
    showCoefficients(k);
}

void PidPage::showCoefficients(const regulation::PidCoefficients& k) {
    spinKP_->ShowControllerValue(k.kp);
    spinKI_->ShowControllerValue(k.ki);
    spinKD_->ShowControllerValue(k.kd);
}

// Returns the three coefficients together or none. The problems of all bad fields are gathered
// into one message, so the user can correct them in one go, and the callers give up without
// sending anything.
std::optional<regulation::PidCoefficients> PidPage::typedCoefficients() {
    QStringList missing;
    for (const NumberField* field : {spinKP_, spinKI_, spinKD_})
        if (!field->Value()) missing << field->Problem();
    if (!missing.isEmpty()) {
        state_->setText("Nothing was sent: " + missing.join("; "));
        return std::nullopt;
    }
    // Each Value() was checked above, so the dereferences have something to read.
    return regulation::PidCoefficients{float(*spinKP_->Value()), float(*spinKI_->Value()),
                                       float(*spinKD_->Value())};
}

// STOP is left out on purpose of this switch: it stays usable in either state, while the channel
// cannot change and neither START nor AUTO-PID can be pressed during a run.
void PidPage::setRunning(bool running) {
    btStartPid_->setEnabled(!running);
    chnPid1_->setEnabled(!running);
    chnPid2_->setEnabled(!running);
    btAutoPid_->setEnabled(!running);
}

void PidPage::btStartPidClick() {
    if (!mayTalk()) return;
    timerPid_.stop();
    const std::optional<regulation::PidCoefficients> k = typedCoefficients();
    if (!k) return;
    // Setpoint and period are checked after the coefficients and before anything goes to the
    // bench, so one bad field stops the whole START.
    if (!spinSetPointPID_->Value()) {
        state_->setText("Nothing was sent: " + spinSetPointPID_->Problem());
        return;
    }
    if (!spinTelTime_->Value()) {
        state_->setText("Nothing was sent: " + spinTelTime_->Problem());
        return;
    }
    const int period = int(*spinTelTime_->Value());
    const double offset = context().temperatureOffset();
    // The way back to kelvin: 26.85 typed with an offset of -273.15 becomes 300.
    const float setpoint = float(*spinSetPointPID_->Value() - offset);
    const regulation::PidStart start = bench_.Start(*k, setpoint, period);
    // The limits come back in kelvin, so they are shifted to the display unit for the message. No
    // run is shown and the buttons stay as they were.
    if (start.result == regulation::PidStart::Result::OutOfLimits) {
        const QString unit = context().temperatureUnitText();
        QMessageBox box(QMessageBox::Critical, "Input ERROR!",
                        "You entered an invalid value. \nEnter value between " +
                            shortNumber(start.tminK + offset) + "[" + unit + "] and " +
                            shortNumber(start.tmaxK + offset) + "[" + unit +
                            "].\nOr change the temperature limits on the corresponding tab.",
                        QMessageBox::Ok, window_.Window());
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
        return;
    }
    if (start.result == regulation::PidStart::Result::Refused) {
        showRefusal("START", start.reason);
        return;
    }
    state_->clear();
    // The order counts: the axes must follow the newest run again before the redraw, and the
    // redraw must create the run's series before refreshSeriesList asks for its colour.
    chart_->FollowNewest();
    chart_->Redraw();
    refreshSeriesList();
    setRunning(true);
    const bool freeRunning = context().device().FreeRunMode();
    // Half of period * 10 ms, but at least 10 ms: a period of 10 polls every 50 ms, 255 every 1275
    // ms, and 1 would give 5 and is raised to 10. In free-run mode the period does not matter and
    // the shortest interval is used.
    timerPid_.start(freeRunning ? 10 : std::max(10, period * 10 / 2));
}

void PidPage::btStopPidClick() {
    timerPid_.stop();
    // The bench is told to stop only when the controller can be spoken to. The timer, buttons,
    // list and chart are brought up to date in any case, so this also serves a closing connection.
    if (context().connected() && protocol::LongOperationText(context().device()).empty())
        bench_.Stop();
    setRunning(false);
    refreshSeriesList();
    chart_->Redraw();
}

void PidPage::TimerPIDTimer() {
    // Counted before Tick, so that the check at the end sees 0 for the first sample and refreshes
    // the list at once, then again at 25, 50 and so on.
    const int before = bench_.Runs().empty() ? 0 : int(bench_.Runs().back().samples.size());
    // False means there is nothing new to show; the newest value is dereferenced only after this
    // check.
    if (!bench_.Tick()) return;
    led_->display(QString::number(*bench_.NewestKelvin() + context().temperatureOffset(), 'f', 2));
    // Refresh, not Redraw: ticks may come every 10 ms, and the chart limits its own pace.
    chart_->Refresh();
    // The list shows the metrics; a look every few dozen points is plenty.
    if (bench_.Running() && (before % 25) == 0) refreshSeriesList();
}

// Writes the typed coefficients and reads them back, so the fields and the message show what the
// controller holds and not what was typed.
void PidPage::JvSpeedButton1Click() {
    if (!mayTalk()) return;
    const std::optional<regulation::PidCoefficients> typed = typedCoefficients();
    if (!typed) return;
    std::string reason;
    if (!bench_.WriteCoefficients(*typed, reason)) {
        showRefusal("writing the coefficients", reason);
        return;
    }
    regulation::PidCoefficients k;
    float setpoint = 0;
    // A failure here is reported apart from a failed write, because the controller may already be
    // working with the new values.
    if (!bench_.ReadChannel(k, setpoint, reason)) {
        state_->setText(QString("Channel #%1: the coefficients were written; reading them back "
                                "failed: %2")
                            .arg(bench_.Channel() + 1)
                            .arg(QString::fromStdString(reason)));
        return;
    }
    // The setpoint that came along is not shown, so a setpoint typed but not yet sent stays in its
    // field.
    showCoefficients(k);
    state_->setText(QString("Channel #%1 now holds Kp = %2, Ki = %3, Kd = %4.")
                        .arg(bench_.Channel() + 1)
                        .arg(threeDecimals(k.kp), threeDecimals(k.ki), threeDecimals(k.kd)));
}

void PidPage::JvSpeedButton4Click() {
    if (!mayTalk()) return;
    const std::optional<double> typed = spinSetPointPID_->Value();
    if (!typed) {
        state_->setText("Nothing was sent: " + spinSetPointPID_->Problem());
        return;
    }
    const double offset = context().temperatureOffset();
    std::string reason;
    if (!bench_.WriteSetpoint(float(*typed - offset), reason)) {
        showRefusal("writing the setpoint", reason);
        return;
    }
    regulation::PidCoefficients k;
    float setpoint = 0;
    // ReadChannel returns the coefficients too, but they are dropped here: typed coefficients that
    // were not sent yet must not be overwritten by setting the setpoint.
    if (!bench_.ReadChannel(k, setpoint, reason)) {
        state_->setText(QString("Channel #%1: the setpoint was written; reading it back failed: %2")
                            .arg(bench_.Channel() + 1)
                            .arg(QString::fromStdString(reason)));
        return;
    }
    spinSetPointPID_->ShowControllerValue(setpoint + offset);
    state_->setText(
        QString("Channel #%1 now holds the setpoint %2 %3.")
            .arg(bench_.Channel() + 1)
            .arg(QString::number(setpoint + offset, 'f', 2))
            .arg(QString::fromStdString(common::UnitSymbol(context().temperatureOffset()))));
}

// Runs after the box has already changed, so each way out without a successful write has to put
// the old tick back.
void PidPage::CheckGroupADCChange(int index) {
    if (adcFilling_) return;
    const bool checked = adc_[index]->isChecked();
    auto restore = [&] {
        // The flag keeps this correction from entering the slot again as if the user had clicked.
        adcFilling_ = true;
        adc_[index]->setChecked(!checked);
        adcFilling_ = false;
    };
    if (!checked && std::none_of(std::begin(adc_), std::end(adc_),
                                 [](QCheckBox* box) { return box->isChecked(); })) {
        restore(); // at least one channel stays measured
        return;
    }
    if (!mayTalk()) {
        restore();
        return;
    }
    const std::uint8_t bit = std::uint8_t(1u << index);
    // Built from the last mask read or written, not from the boxes. With adcMask_ at 5, ticking
    // index 1 gives 5 | 2 = 7, and unticking index 2 gives 5 ^ 4 = 1.
    const std::uint8_t mask = checked ? std::uint8_t(adcMask_ | bit) : std::uint8_t(adcMask_ ^ bit);
    if (!context().device().WriteAdcChannels(mask)) {
        restore();
        QMessageBox::warning(
            window_.Window(), "PID",
            "Writing the ADC channels failed: " +
                QString::fromStdString(protocol::ExchangeFailureText(context().device())));
        return;
    }
    // Taken over only after the write succeeded, so a refused change does not leak into the next
    // mask.
    adcMask_ = mask;
}

void PidPage::RzBitBtn13Click() {
    // A second start is ignored while a wait exists, since replacing autoPid_ would drop the wait
    // under way.
    if (autoPid_ || !mayTalk()) return;
    protocol::TKT7200Adv& device = context().device();
    if (!device.StartAutoPid(std::uint8_t(bench_.Channel()))) {
        showRefusal("AUTO-PID", protocol::ExchangeFailureText(device));
        return;
    }
    // The finish callback is left empty: autoPidTick finds the end by polling, in the page's own
    // thread, where the widgets may be touched.
    autoPid_ = std::make_unique<regulation::ControllerWait>(
        device, regulation::kAutoPidOperationName, regulation::ProbeDeviceInfo(device),
        regulation::ControllerWait::OnFinished{});
    deviceControls_->setEnabled(false);
    waitBox_->show();
    // Fills in the text and the bar at once instead of after the first 250 ms.
    autoPidTick();
    waitTimer_.start();
}

void PidPage::autoPidTick() {
    if (!autoPid_) return;
    const long elapsed = autoPid_->ElapsedSeconds();
    waitText_->setText(QString("AUTO-PID on channel #%1: the controller tunes and answers nothing; "
                               "waiting for it (%2 sec).")
                           .arg(bench_.Channel() + 1)
                           .arg(elapsed));
    // QProgressBar ignores values beyond its maximum, so the time is capped to keep the bar full
    // when the wait runs over.
    waitProgress_->setValue(int(std::min<long>(elapsed, waitProgress_->maximum())));
    // Must stay the last step, because finishAutoPid destroys the object autoPid_ points to.
    if (autoPid_->Finished()) finishAutoPid(autoPid_->Outcome());
}

void PidPage::stopWaiting() {
    // Asks the wait to end but leaves the page as it is; the next autoPidTick sees it finished and
    // cleans up through finishAutoPid.
    if (autoPid_) autoPid_->Stop();
}

// Takes the outcome by value, because the wait object it came from is destroyed here. Stopping the
// timer, dropping the wait and freeing the controls come first and happen for each outcome; the
// branches then choose the message, and only an answered wait rereads the channel.
void PidPage::finishAutoPid(regulation::WaitOutcome outcome) {
    waitTimer_.stop();
    autoPid_.reset();
    waitBox_->hide();
    // The connection may have gone during the wait, in which case the controls stay disabled.
    deviceControls_->setEnabled(context().connected());
    if (outcome == regulation::WaitOutcome::Answered) {
        chnPid1Click();
        state_->setText(QString("AUTO-PID on channel #%1 finished: the new coefficients are shown.")
                            .arg(bench_.Channel() + 1));
    } else if (outcome == regulation::WaitOutcome::Stopped) {
        state_->setText(
            "Stopped waiting for AUTO-PID; the controller finishes the tuning on its own.");
    } else {
        state_->setText(QString("AUTO-PID: ") + regulation::WaitOutcomeText(outcome) + ".");
    }
}

void PidPage::btClearClick() {
    bench_.ClearInactive();
    // Redraw drops the surplus series before the list is rebuilt, so that rows, series and runs
    // agree in number and index again.
    chart_->Redraw();
    refreshSeriesList();
}

void PidPage::btZoomClick() {
    chart_->ZoomToAll();
}

void PidPage::ChartSaveClick() {
    std::string error;
    // Saves the chart's current settings, with what the legend and grid buttons changed, to the
    // file the constructor loads.
    if (!regulation::SavePidChartSettings(ChartSettingsPath().toStdString(), chart_->Settings(),
                                          error)) {
        QMessageBox::critical(window_.Window(), "PID",
                              "The chart settings could not be saved: " +
                                  QString::fromStdString(error));
        return;
    }
    state_->setText("The chart settings were saved to " + ChartSettingsPath() + ".");
}

void PidPage::copyChart() {
    // Copies the chart widget as it looks now, at its present size.
    QApplication::clipboard()->setPixmap(chart_->grab());
}

void PidPage::exportRun() {
    const auto& runs = bench_.Runs();
    if (runs.empty()) return;
    // currentRow is -1 when nothing is selected; the newest run is exported then.
    const int row = seriesList_->currentRow();
    const regulation::PidRun& run =
        runs[row >= 0 && row < int(runs.size()) ? std::size_t(row) : runs.size() - 1];
    const QString path = QFileDialog::getSaveFileName(window_.Window(), "Export run", "PID run.csv",
                                                      "CSV files (*.csv)");
    if (path.isEmpty()) return;
    const QString unit = QString::fromStdString(common::UnitSymbol(context().temperatureOffset()));
    std::string error;
    if (!common::WriteFileAtomically(
            path.toStdString(),
            regulation::PidRunCsv(run, context().temperatureOffset(), unit.toStdString()), error))
        QMessageBox::critical(window_.Window(), "PID",
                              "The run could not be saved: " + QString::fromStdString(error));
}

void PidPage::refreshSeriesList() {
    const auto& runs = bench_.Runs();
    const QString unit = QString::fromStdString(common::UnitSymbol(context().temperatureOffset()));
    // Setting texts, ticks and icons would otherwise fire itemChanged and redraw the chart for the
    // rows as they are filled.
    QSignalBlocker block(seriesList_);
    // Rows are removed from the end and the others are reused, which keeps the list from being
    // rebuilt on each refresh during a run. takeItem gives up ownership, hence the delete.
    while (seriesList_->count() > int(runs.size()))
        delete seriesList_->takeItem(seriesList_->count() - 1);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (int(i) >= seriesList_->count()) {
            auto* item = new QListWidgetItem(seriesList_);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        }
        QListWidgetItem* item = seriesList_->item(int(i));
        item->setText(
            QString::fromStdString(runs[i].Title() + "\n" +
                                   regulation::MetricsText(runs[i].Metrics(), unit.toStdString())));
        item->setCheckState(runs[i].active ? Qt::Checked : Qt::Unchecked);
        QPixmap swatch(12, 12);
        // A run whose series has not been drawn yet gets a black swatch until a later refresh.
        swatch.fill(chart_->SeriesCount() > int(i) ? chart_->SeriesColour(int(i)) : Qt::black);
        item->setIcon(swatch);
    }
}

void PidPage::TabPIDHide() {
    // Polling ends when the page is left, even if the controller cannot be told. If the bench
    // still counts as running on return, Activate resumes it and restarts this timer.
    timerPid_.stop();
    if (context().connected() && protocol::LongOperationText(context().device()).empty())
        bench_.Leave();
}

void PidPage::hideEvent(QHideEvent* event) {
    // A spontaneous hide comes from the window system, for example when the window is minimised,
    // and must not interrupt a run. Hiding by the program, as when another page is shown, does
    // leave the bench.
    if (!event->spontaneous()) TabPIDHide();
    MainPage::hideEvent(event);
}

void PidPage::connectionChanged(bool connected) {
    // A connection that appears during an AUTO-PID wait must not free the controls; finishAutoPid
    // does that.
    deviceControls_->setEnabled(connected && !autoPid_);
    if (!connected) {
        timerPid_.stop();
        setRunning(false);
        state_->setText("not connected");
    } else {
        state_->clear();
        // The buttons follow the bench, which knows whether a run is on.
        setRunning(bench_.Running());
    }
}

void PidPage::unitChanged(double previous, double offset) {
    // Shifts the field by the difference of the offsets, so a typed value keeps its meaning: going
    // from offset 0 to -273.15 turns 300 into 26.85.
    spinSetPointPID_->ShiftBy(offset - previous);
    spinSetPointPID_->SetRange(kLowestSetpoint, kHighestSetpoint); // the same in either unit
    setpointLabel_->setText(setpointCaption(offset));
    // The number on display is in the old unit, so it is blanked until the next sample arrives.
    led_->display("");
    // The chart needs just the new offset, as the samples themselves stay in kelvin.
    chart_->SetOffset(offset, QString::fromStdString(common::UnitSymbol(offset)));
    refreshSeriesList();
}

namespace {

// Nothing here refers to this object by name; its constructor runs during static initialisation
// and receives the action's description and two callbacks. The page is built when the first
// callback is called, not at start-up.
const MainActionRegistration pidAction{{
    {"actPID", "9. PID Tuning", "PID tuning", ActionGroup::Advanced, 90, true, {}},
    [](AppContext& context, MainWindowServices& window) -> MainPage* {
        return new PidPage(context, window);
    },
    [](AppContext&, MainWindowServices& window) { window.ClearAdvancedSelection(); },
}};

} // namespace
} // namespace kt::ui
