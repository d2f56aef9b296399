/*
 * Shows and writes the maximal voltage of two channels and runs the tuning of one channel's DAC,
 * following its steps in a progress bar and a log. Open reads the values; Apply writes them, reads
 * them back and closes the dialog only when they are confirmed. A set run_ means that a tuning is
 * in progress, and its callbacks reach the dialog as queued calls. The run is dropped in
 * finishTuning when it has ended, or in stopTuning when the connection goes or the dialog is
 * destroyed. showState derives the enabled controls from the connection and run_, so it must
 * follow a change of either.
 */
#include "settings/ui/limit_dialog.h"

#include "app/ui/app_context.h"
#include "app/ui/main_actions.h"
#include "app/ui/main_page.h"
#include "common/number_format.h"
#include "common/ui/number_field.h"
#include "common/ui/status_colour.h"
#include "protocol/dac_tuning.h"
#include "settings/channel_pair.h"
#include "settings/dac_tuning_run.h"
#include "settings/ui/setting_field.h"

#include <QApplication>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace kt::ui {
namespace {

const char* const kVoltageHint = "Maximal allowable voltage";
const char* const kNotice =
    "Please be careful to determine the required settings, refer to the datasheet of the "
    "TEC.";

} // namespace

LimitDialog::LimitDialog(AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
    setObjectName("TfrmLimit");
    setWindowTitle("Voltage Limit");
    auto* layout = new QVBoxLayout(this);
    // One parent for both channel groups, so that showState can switch off the fields and the
    // tuning buttons in one call.
    values_ = new QWidget(this);
    auto* row = new QHBoxLayout(values_);
    row->setContentsMargins(0, 0, 0, 0);
    for (int ch = 0; ch < 2; ++ch) {
        auto* group = new QGroupBox(QString("Channel #%1").arg(ch + 1), values_);
        auto* form = new QFormLayout(group);
        auto* label = new QLabel("TEC maximal voltage:", group);
        label->setToolTip(kVoltageHint);
        // The event filter copies the tooltip of a watched widget into the hint line while the
        // mouse is over it.
        label->installEventFilter(this);
        auto* field =
            BindChannelSetting(group, "vmax", "vmax", QString("numEditVoltage%1").arg(ch),
                               QString("Channel #%1 maximal voltage").arg(ch + 1), kVoltageHint);
        field->installEventFilter(this);
        voltage_[ch] = field;
        form->addRow(label, field);
        auto* tune = new QPushButton("Tuning for [R] Load", group);
        tune->setObjectName(ch == 0 ? "btn1" : "btn2");
        tune->setProperty("Tag", ch);
        tune_[ch] = tune;
        form->addRow(tune);
        row->addWidget(group);
        // An edit is what enables Apply; showState only ever switches it off.
        connect(field, &NumberField::Changed, this, [this] { btApply_->setEnabled(true); });
        connect(field, &NumberField::Confirmed, this, [this] {
            if (btApply_->isEnabled()) btApplyClick();
        });
        connect(tune, &QPushButton::clicked, this, [this, ch] { btn1Click(ch); });
    }
    layout->addWidget(values_);

    auto* notice = new QLabel(kNotice, this);
    notice->setObjectName("lbNotice");
    notice->setWordWrap(true);
    notice->setToolTip("The TEC's datasheet gives its maximal voltage");
    notice->installEventFilter(this);
    layout->addWidget(notice);

    progress_ = new QProgressBar(this);
    progress_->setObjectName("pbTuning");
    // The bar counts in steps, so appendStep can pass the step number on unchanged.
    progress_->setRange(0, protocol::kTuningSteps);
    progress_->setValue(0);
    progress_->setFormat("Step %v of %m");
    layout->addWidget(progress_);
    log_ = new QPlainTextEdit(this);
    log_->setObjectName("memTuningLog");
    log_->setReadOnly(true);
    log_->setPlaceholderText("Tuning steps appear here.");
    log_->setMinimumHeight(140);
    layout->addWidget(log_);

    result_ = new QLabel(this);
    result_->setObjectName("lbResult");
    result_->setWordWrap(true);
    layout->addWidget(result_);
    lbHint_ = new QLabel(this);
    lbHint_->setObjectName("lbHint");
    lbHint_->setStyleSheet(StatusStyle(StatusKind::Muted, palette()));
    layout->addWidget(lbHint_);

    auto* buttons = new QHBoxLayout;
    btCancelTuning_ = new QPushButton("Cancel tuning", this);
    btCancelTuning_->setObjectName("btCancelTuning");
    btApply_ = new QPushButton("Apply", this);
    btApply_->setObjectName("btApply");
    btApply_->setToolTip("Apply changes");
    btApply_->setEnabled(false);
    btClose_ = new QPushButton("Close", this);
    btClose_->setObjectName("btClose");
    buttons->addWidget(btCancelTuning_);
    buttons->addStretch(1);
    buttons->addWidget(btApply_);
    buttons->addWidget(btClose_);
    layout->addLayout(buttons);

    connect(btApply_, &QPushButton::clicked, this, &LimitDialog::btApplyClick);
    // Goes to the override of reject, as Escape does, so a running tuning is cancelled before the
    // dialog can close.
    connect(btClose_, &QPushButton::clicked, this, &LimitDialog::reject);
    connect(btCancelTuning_, &QPushButton::clicked, this, &LimitDialog::btCancelTuningClick);
    // The ports close only after whatever talks to the controller on its own has stopped.
    connect(&context_, &AppContext::connectionClosing, this, &LimitDialog::stopTuning);
    // The signal's argument is ignored because showState asks the context itself.
    connect(&context_, &AppContext::connectionChanged, this, [this](bool) { showState(); });
    // The main window names the lost connection once the dialog is gone; a message of the
    // dialog's own would blame the tuning or the values instead. A tuning cut short by the
    // lost line is the exception: only its words say which slope the controller may now hold.
    connect(&context_, &AppContext::connectionLost, this, [this] {
        QString tuningLeft;
        if (run_) {
            // The run must have ended before LineLost and Message are asked, and both must be
            // asked before stopTuning destroys it.
            run_->CancelAndWait();
            if (run_->LineLost()) tuningLeft = QString::fromStdString(run_->Message());
        }
        stopTuning();
        if (isVisible()) QDialog::reject();
        if (!tuningLeft.isEmpty())
            QMessageBox::warning(parentWidget(), "Voltage Limit", tuningLeft);
    });
    showState();
}

// The worker's callbacks point to this dialog, so the run must end first. The child widgets still
// exist here, which showState, called by stopTuning, relies on.
LimitDialog::~LimitDialog() {
    stopTuning();
}

void LimitDialog::Open() {
    result_->clear();
    showRead();
    // Comes after the fields are filled, so Apply starts disabled whatever filling them did to it.
    btApply_->setEnabled(false);
    // Comes after showRead, so that without a connection "not connected" replaces the text of the
    // failed read.
    showState();
    // Shows the dialog modal to its window and returns at once, without waiting for it to close.
    open();
}

// The channels are judged separately: one that fails is marked with its reason while the other
// shows its value. The setting has one value for each channel, hence index 0.
settings::ChannelPairOutcome LimitDialog::showRead() {
    settings::ChannelPairValues values;
    const settings::ChannelPairOutcome read =
        settings::ReadChannelPair(context_.device(), "vmax", values);
    for (int ch = 0; ch < 2; ++ch) {
        if (read.ok[ch])
            voltage_[ch]->ShowControllerValue(values[ch][0]);
        else
            voltage_[ch]->ShowNotRead(QString::fromStdString(read.why[ch]));
    }
    result_->setText(QString::fromStdString(read.failure));
    return read;
}

// A channel whose field has no value keeps an empty list in typed, which marks it as not to be
// sent, and a line gives the reason.
bool LimitDialog::writeVoltages() {
    settings::ChannelPairValues typed;
    QStringList lines;
    for (int ch = 0; ch < 2; ++ch) {
        if (const std::optional<double> volts = voltage_[ch]->Value())
            typed[ch] = {*volts};
        else
            lines << QString("Channel #%1: not sent: %2").arg(ch + 1).arg(voltage_[ch]->Problem());
    }
    if (typed[0].empty() && typed[1].empty()) {
        result_->setText("Nothing was sent.\n" + lines.join("\n"));
        return false;
    }
    // Channel 2 is tried only after channel 1 was taken, or when channel 1 had nothing to send.
    const settings::ChannelPairOutcome written =
        settings::WriteChannelPair(context_.device(), "vmax", typed, true);
    if (!written.failure.empty()) lines << QString::fromStdString(written.failure);
    // What the controller holds now is shown for the channels written; the others keep the
    // typed value.
    settings::ChannelPairValues now;
    const settings::ChannelPairOutcome read =
        settings::ReadChannelPair(context_.device(), "vmax", now);
    // A line at this point means that a channel had no value or the write reported a failure, so
    // the result can no longer be true.
    bool confirmed = lines.isEmpty();
    for (int ch = 0; ch < 2; ++ch) {
        if (!written.ok[ch]) continue;
        if (!read.ok[ch]) {
            lines << QString::fromStdString(read.why[ch]);
            confirmed = false;
            continue;
        }
        voltage_[ch]->ShowControllerValue(now[ch][0]);
        lines << QString("Channel #%1: the controller now holds %2 V.")
                     .arg(ch + 1)
                     .arg(QString::fromStdString(common::FormatFixed(now[ch][0], 2)));
        // Allows for rounding below half of the second decimal: 12.34 typed and 12.337 held differ
        // by 0.003 and agree, while 12.33 held differs by 0.01 and does not.
        confirmed = confirmed && std::fabs(now[ch][0] - typed[ch][0]) < 0.005;
    }
    result_->setText(lines.join("\n"));
    return confirmed;
}

// Unless every value is confirmed the dialog stays open with Apply as it was, so the user can read
// the result and try again.
void LimitDialog::btApplyClick() {
    if (!writeVoltages()) return;
    btApply_->setEnabled(false);
    accept();
}

void LimitDialog::btn1Click(int ch) {
    // Only one tuning runs at a time, for either channel.
    if (run_ || !context_.connected()) return;
    log_->clear();
    result_->clear();
    progress_->setValue(0);
    setCursor(Qt::BusyCursor);
    run_ = std::make_unique<settings::DacTuningRun>(
        context_.device(), static_cast<std::uint8_t>(ch),
        [this](int step, const std::string& line) {
            // The queued call runs after this callback has returned, so it carries its own copy of
            // the text rather than the reference. Queuing also keeps the widgets in the dialog's
            // own thread.
            const QString text = QString::fromStdString(line);
            QMetaObject::invokeMethod(
                this, [this, step, text] { appendStep(step, text); }, Qt::QueuedConnection);
        },
        [this] {
            QMetaObject::invokeMethod(this, &LimitDialog::finishTuning, Qt::QueuedConnection);
        });
    showState();
}

// Only asks the run to stop and returns. run_ stays set until finishTuning or stopTuning drops it,
// and showState enables the button again for the next run.
void LimitDialog::btCancelTuningClick() {
    if (!run_) return;
    run_->Cancel();
    btCancelTuning_->setEnabled(false);
    log_->appendPlainText("Cancelling at the next wait...");
}

void LimitDialog::appendStep(int step, const QString& line) {
    progress_->setValue(step);
    log_->appendPlainText(line);
}

void LimitDialog::finishTuning() {
    // A queued call can arrive after stopTuning has dropped its run, or when a newer run is
    // already under way; both end here.
    if (!run_ || !run_->Finished()) return;
    // The outcome is copied because the run is destroyed next. It has to be gone before showState,
    // which would otherwise keep the controls locked, and before writeVoltages talks to the
    // controller.
    const bool kept = run_->Kept();
    const std::string message = run_->Message();
    run_.reset();
    unsetCursor();
    progress_->setValue(protocol::kTuningSteps);
    showState();
    if (kept) {
        // A tuning that was kept is followed at once by writing the voltages in the fields; what
        // came of it stands in the result line.
        if (writeVoltages()) btApply_->setEnabled(false);
        QMessageBox::information(this, "Voltage Limit", "Congratulation!");
    } else if (message == protocol::kTuningCancelled) {
        // A cancelled run is told from a failed one by its message text, and gets a quiet line
        // instead of an error box.
        result_->setText("Tuning cancelled: the DAC coefficients are as they were.");
    } else {
        QMessageBox::critical(this, "Voltage Limit", QString::fromStdString(message));
    }
}

// Blocks until the worker has ended. A step already queued can still add its line to the log
// afterwards, while a queued finishTuning finds no run and returns.
void LimitDialog::stopTuning() {
    if (!run_) return;
    run_.reset(); // cancels and waits for the worker's last exchange
    unsetCursor();
    showState();
}

void LimitDialog::showState() {
    const bool connected = context_.connected();
    const bool tuning = run_ != nullptr;
    values_->setEnabled(connected && !tuning);
    if (!connected) {
        btApply_->setEnabled(false);
        result_->setText("not connected");
    } else if (tuning) {
        btApply_->setEnabled(false);
    }
    btClose_->setEnabled(!tuning);
    btCancelTuning_->setEnabled(tuning);
}

void LimitDialog::reject() {
    // Closing while the tuning runs cancels it; the dialog stays until the run has ended.
    if (run_) {
        btCancelTuningClick();
        return;
    }
    QDialog::reject();
}

// The events are only watched: they go on to the base class, so the widgets behave as usual.
bool LimitDialog::eventFilter(QObject* watched, QEvent* event) {
    if (auto* widget = qobject_cast<QWidget*>(watched)) {
        if (event->type() == QEvent::Enter) lbHint_->setText(widget->toolTip());
        if (event->type() == QEvent::Leave) lbHint_->clear();
    }
    return QDialog::eventFilter(watched, event);
}

namespace {

void readDacMaxValues(AppContext& context, MainWindowServices& window) {
    window.ClearAdvancedSelection();
    // The cast holds only as long as the name "TfrmLimit" is used for this dialog and no other
    // window.
    auto* dialog = static_cast<LimitDialog*>(window.OwnedWindow(
        "TfrmLimit", [&](QWidget* owner) { return new LimitDialog(context, owner); }));
    dialog->Open();
}

const MainActionRegistration limitAction{{
    {"actReadDACMaxValues",
     "3.1. Voltage TEC Limit",
     "Maximal voltage of the TECs, DAC tuning",
     ActionGroup::Advanced,
     31,
     true,
     {}},
    nullptr,
    readDacMaxValues,
}};

} // namespace
} // namespace kt::ui
