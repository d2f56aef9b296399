#include "settings/ui/limit_dialog.h"

#include "app/ui/app_context.h"
#include "app/ui/main_actions.h"
#include "app/ui/main_page.h"
#include "protocol/dac_tuning.h"
#include "settings/channel_pair.h"
#include "settings/dac_tuning_run.h"

#include <QApplication>
#include <QDoubleSpinBox>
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

namespace kt::ui {
namespace {

const char* const kVoltageHint = "Maximal allowable voltage";
const char* const kNotice =
    "Please be careful to determine the required settings, refer to the datasheet of the "
    "TEC.";

} // namespace

TfrmLimit::TfrmLimit(AppContext& context, QWidget* parent) : QDialog(parent), context_(context) {
    setObjectName("TfrmLimit");
    setWindowTitle("Voltage Limit");
    auto* layout = new QVBoxLayout(this);
    values_ = new QWidget(this);
    auto* row = new QHBoxLayout(values_);
    row->setContentsMargins(0, 0, 0, 0);
    for (int ch = 0; ch < 2; ++ch) {
        auto* group = new QGroupBox(QString("Channel #%1").arg(ch + 1), values_);
        auto* form = new QFormLayout(group);
        auto* label = new QLabel("TEC maximal voltage:", group);
        label->setToolTip(kVoltageHint);
        label->installEventFilter(this);
        auto* field = new QDoubleSpinBox(group);
        field->setObjectName(QString("numEditVoltage%1").arg(ch));
        field->setDecimals(2);
        field->setRange(0, 400);
        field->setSuffix(" V");
        field->setToolTip(kVoltageHint);
        field->installEventFilter(this);
        voltage_[ch] = field;
        form->addRow(label, field);
        auto* tune = new QPushButton("Tuning for [R] Load", group);
        tune->setObjectName(ch == 0 ? "btn1" : "btn2");
        tune->setProperty("Tag", ch);
        tune_[ch] = tune;
        form->addRow(tune);
        row->addWidget(group);
        connect(field, &QDoubleSpinBox::valueChanged, this, [this] { btApply_->setEnabled(true); });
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
    lbHint_->setStyleSheet("color: gray;");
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

    connect(btApply_, &QPushButton::clicked, this, &TfrmLimit::btApplyClick);
    connect(btClose_, &QPushButton::clicked, this, &TfrmLimit::reject);
    connect(btCancelTuning_, &QPushButton::clicked, this, &TfrmLimit::btCancelTuningClick);
    // The ports close only after whatever talks to the controller on its own has stopped.
    connect(&context_, &AppContext::connectionClosing, this, &TfrmLimit::stopTuning);
    connect(&context_, &AppContext::connectionChanged, this, [this](bool) { showState(); });
    showState();
}

TfrmLimit::~TfrmLimit() {
    stopTuning();
}

void TfrmLimit::Open() {
    result_->clear();
    settings::ChannelPairValues values;
    const settings::ChannelPairOutcome read =
        settings::ReadChannelPair(context_.device(), "vmax", values);
    for (int ch = 0; ch < 2; ++ch)
        if (read.ok[ch]) voltage_[ch]->setValue(values[ch][0]);
    result_->setText(QString::fromStdString(read.failure));
    btApply_->setEnabled(false);
    showState();
    open();
}

bool TfrmLimit::writeVoltages() {
    const settings::ChannelPairOutcome written = settings::WriteChannelPair(
        context_.device(), "vmax", {{{voltage_[0]->value()}, {voltage_[1]->value()}}}, true);
    result_->setText(QString::fromStdString(written.failure));
    return written.AllOk();
}

void TfrmLimit::btApplyClick() {
    if (!writeVoltages()) return;
    btApply_->setEnabled(false);
    accept();
}

void TfrmLimit::btn1Click(int ch) {
    if (run_ || !context_.connected()) return;
    log_->clear();
    result_->clear();
    progress_->setValue(0);
    setCursor(Qt::BusyCursor);
    run_ = std::make_unique<settings::DacTuningRun>(
        context_.device(), static_cast<std::uint8_t>(ch),
        [this](int step, const std::string& line) {
            const QString text = QString::fromStdString(line);
            QMetaObject::invokeMethod(
                this, [this, step, text] { appendStep(step, text); }, Qt::QueuedConnection);
        },
        [this] {
            QMetaObject::invokeMethod(this, &TfrmLimit::finishTuning, Qt::QueuedConnection);
        });
    showState();
}

void TfrmLimit::btCancelTuningClick() {
    if (!run_) return;
    run_->Cancel();
    btCancelTuning_->setEnabled(false);
    log_->appendPlainText("Cancelling at the next wait...");
}

void TfrmLimit::appendStep(int step, const QString& line) {
    progress_->setValue(step);
    log_->appendPlainText(line);
}

void TfrmLimit::finishTuning() {
    if (!run_ || !run_->Finished()) return;
    const bool kept = run_->Kept();
    const std::string message = run_->Message();
    run_.reset();
    unsetCursor();
    progress_->setValue(protocol::kTuningSteps);
    showState();
    if (kept) {
        if (writeVoltages()) btApply_->setEnabled(false);
        QMessageBox::information(this, "Voltage Limit", "Congratulation!");
    } else if (message == protocol::kTuningCancelled) {
        result_->setText("Tuning cancelled: the DAC coefficients are as they were.");
    } else {
        QMessageBox::critical(this, "Voltage Limit", QString::fromStdString(message));
    }
}

void TfrmLimit::stopTuning() {
    if (!run_) return;
    run_.reset(); // cancels and waits for the worker's last exchange
    unsetCursor();
    showState();
}

void TfrmLimit::showState() {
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

void TfrmLimit::reject() {
    // Closing while the tuning runs cancels it; the dialog stays until the run has ended.
    if (run_) {
        btCancelTuningClick();
        return;
    }
    QDialog::reject();
}

bool TfrmLimit::eventFilter(QObject* watched, QEvent* event) {
    if (auto* widget = qobject_cast<QWidget*>(watched)) {
        if (event->type() == QEvent::Enter) lbHint_->setText(widget->toolTip());
        if (event->type() == QEvent::Leave) lbHint_->clear();
    }
    return QDialog::eventFilter(watched, event);
}

namespace {

void readDacMaxValues(AppContext& context, MainWindowServices& window) {
    window.ClearAdvancedSelection();
    auto* dialog = window.Window()->findChild<TfrmLimit*>("TfrmLimit");
    if (!dialog) dialog = new TfrmLimit(context, window.Window());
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
