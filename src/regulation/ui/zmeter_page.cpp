/*
 * Builds the Z-meter page and takes a measurement on one of two controller channels from its start
 * to a stored reference. Starting one creates wait_, which marks the page as busy; a timer polls
 * it for the elapsed time and its end. finishWait then drops it and reads the result, unless the
 * waiting was stopped or the line was lost. The result read last stays in lastResult_, which is
 * what permits storing it as the reference. The button handlers that talk to the controller pass
 * mayTalk first.
 */
#include "regulation/ui/zmeter_page.h"

#include "app/ui/app_context.h"
#include "app/ui/long_operation_guard.h"
#include "app/ui/main_actions.h"
#include "common/ui/status_colour.h"
#include "protocol/exchange_failure.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kt::ui {
namespace {

// %1 stands in both warnings, and the single arg call in the constructor fills both with the same
// colour. The link target is no address: linkActivated hands it on as a help topic.
const char* const kDescription =
    "<b>Z-metry</b> serves to check the degradation of the object in operation: measurements "
    "taken at the start of operation are stored in the controller as the reference, and later "
    "measurements are compared with it.<br><br>"
    "<b>Start Zmetr</b> / <b>Start Rmetr</b> start a measurement of Z, R and tau (or of the "
    "resistance R alone) on the channel; <b>Get Result of Z-meter</b> reads the last result; "
    "<b>Storage</b> stores it as the channel's reference; <b>Get Reference</b> reads the "
    "reference.<br><br>"
    "<font color=\"%1\"><b>Warning:</b> switch the object off long enough before a "
    "measurement for it to reach thermal equilibrium.</font><br>"
    "<font color=\"%1\"><b>Warning:</b> while it measures the controller accepts no "
    "commands and sends no telemetry; its LEDs stop until the end.</font><br><br>"
    "See the <a href=\"zmeter\">command manual</a> for the commands of the Z-meter.";

// The label counts whole seconds; four ticks a second keep it from skipping one.
constexpr int kWaitTickMs = 250;

} // namespace

ZMeterPage::ZMeterPage(AppContext& context, MainWindowServices& window)
    : MainPage(context), window_(window) {
    setObjectName("TabZMeter");
    auto* layout = new QVBoxLayout(this);
    auto* title = new QGroupBox("Z-metry", this);
    title->setObjectName("grpZMetry");
    auto* body = new QVBoxLayout(title);

    state_ = new QLabel(title);
    state_->setObjectName("lbZState");
    body->addWidget(state_);

    auto* channels = new QHBoxLayout;
    for (int ch = 0; ch < 2; ++ch) {
        const QString n = QString::number(ch);
        auto* group = new QGroupBox(QString("Channel #%1").arg(ch + 1), title);
        group->setObjectName("grpZChannel_" + n);
        group->setProperty("Tag", ch);
        auto* grid = new QGridLayout(group);
        references_[ch] = new QLabel(group);
        references_[ch]->setObjectName("lbReference_" + n);
        getReference_[ch] = new QPushButton("Get Reference", group);
        getReference_[ch]->setObjectName("btGetRefZ_" + n);
        startR_[ch] = new QPushButton("Start Rmetr", group);
        startR_[ch]->setObjectName("btStartR_" + n);
        startZ_[ch] = new QPushButton("Start Zmetr", group);
        startZ_[ch]->setObjectName("btStartZ_" + n);
        grid->addWidget(new QLabel("Reference:", group), 0, 0);
        grid->addWidget(references_[ch], 0, 1, 1, 2);
        grid->addWidget(getReference_[ch], 1, 0);
        grid->addWidget(startR_[ch], 1, 1);
        grid->addWidget(startZ_[ch], 1, 2);
        channels->addWidget(group);
        groups_[ch] = group;
        // The channel is captured by value, since the loop variable is gone by the time a button
        // is clicked.
        connect(getReference_[ch], &QPushButton::clicked, this,
                [this, ch] { btGetRefZ_0Click(ch); });
        connect(startR_[ch], &QPushButton::clicked, this,
                [this, ch] { btStartR_0Click(ch, regulation::kKindR); });
        connect(startZ_[ch], &QPushButton::clicked, this,
                [this, ch] { btStartR_0Click(ch, regulation::kKindZ); });
    }
    body->addLayout(channels);

    // The bar belongs to no layout until a measurement starts and places it in the group of its
    // channel. It counts seconds, up to the wait limit.
    progress_ = new QProgressBar(title);
    progress_->setObjectName("progress_Z0");
    progress_->setRange(0, int(regulation::kZMeterWaitLimit.count()));
    progress_->setFormat("%v sec");
    progress_->hide();

    result_ = new QLabel(regulation::kZFailureText, title);
    result_->setObjectName("lbResult_Z");
    result_->setWordWrap(true);
    QFont bold = result_->font();
    bold.setBold(true);
    result_->setFont(bold);
    body->addWidget(result_);
    comparison_ = new QLabel(title);
    comparison_->setObjectName("lbCompare_Z");
    body->addWidget(comparison_);

    auto* buttons = new QHBoxLayout;
    getResult_ = new QPushButton("Get Result of Z-meter", title);
    getResult_->setObjectName("btGetResultZ");
    storage_ = new QPushButton("&Storage", title);
    storage_->setObjectName("btStorageZ");
    storage_->setToolTip("Storage Result as reference");
    storage_->setEnabled(false);
    stopWaiting_ = new QPushButton("Stop waiting", title);
    stopWaiting_->setObjectName("btStopWaitZ");
    stopWaiting_->setToolTip(
        "Stop waiting for the controller; it finishes its measurement on its own");
    stopWaiting_->hide();
    buttons->addWidget(getResult_);
    buttons->addWidget(storage_);
    buttons->addWidget(stopWaiting_);
    buttons->addStretch(1);
    body->addLayout(buttons);
    connect(getResult_, &QPushButton::clicked, this, &ZMeterPage::btGetResultZClick);
    connect(storage_, &QPushButton::clicked, this, &ZMeterPage::btStorageZClick);
    connect(stopWaiting_, &QPushButton::clicked, this, &ZMeterPage::StopWaiting);
    layout->addWidget(title);

    auto* description = new QLabel(
        QString(kDescription).arg(StatusColour(StatusKind::Bad, palette()).name()), this);
    description->setObjectName("HTMLStaticTextZ");
    description->setWordWrap(true);
    // The constructor's parameter hides the member function context(), so the lambda has to name
    // it through this.
    connect(description, &QLabel::linkActivated, this,
            [this](const QString& topic) { emit this->context().helpRequested(topic); });
    layout->addWidget(description);
    layout->addStretch(1);

    timerWaitZ_.setObjectName("TimerWaitZ");
    timerWaitZ_.setInterval(kWaitTickMs);
    connect(&timerWaitZ_, &QTimer::timeout, this, &ZMeterPage::TimerWaitZTimer);
    connect(&context, &AppContext::connectionChanged, this, &ZMeterPage::connectionChanged);
    // A hang-up seen while a dialog is open comes first as connectionLost; the connection
    // closes once no dialog is left.
    connect(&context, &AppContext::connectionClosing, this, &ZMeterPage::abandonWait);
    connect(&context, &AppContext::connectionLost, this, &ZMeterPage::abandonWait);
    // The signal tells only of changes, so the state at construction is applied by hand.
    connectionChanged(context.connected());
}

ZMeterPage::~ZMeterPage() {
    // The worker probes the controller object: it ends before the page goes.
    wait_.reset();
}

void ZMeterPage::Activate() {
    enableChannels();
}

// Derives every button from the current state: a channel's buttons need a connection, no wait and
// a channel reported present, while reading a result needs only the first two. With only channel 0
// present, the second group is off and Get Result stays on. Callers must change wait_ and
// lastResult_ before calling this, or the buttons show the old state.
void ZMeterPage::enableChannels() {
    const bool idle = context().connected() && !wait_;
    for (int ch = 0; ch < 2; ++ch) {
        const bool present = idle && context().status().channel[ch].ChlPresent;
        getReference_[ch]->setEnabled(present);
        startR_[ch]->setEnabled(present);
        startZ_[ch]->setEnabled(present);
    }
    getResult_->setEnabled(idle);
    storage_->setEnabled(idle && lastResult_.has_value());
}

bool ZMeterPage::mayTalk() {
    if (!context().connected()) return false;
    return !RefusedByLongOperation(context(), window_.Window());
}

// Asks the controller to measure and, once it accepts, sets up the wait. The old result and
// comparison are dropped only after that, so a refused start leaves them shown and still available
// for storing.
void ZMeterPage::btStartR_0Click(int channel, std::uint8_t kind) {
    if (wait_ || !mayTalk()) return;
    protocol::TKT7200Adv& device = context().device();
    // One bar serves both channels: adding it to this grid takes it out of the other one. It spans
    // all three columns below the buttons. The cast relies on the constructor having given each
    // group a QGridLayout.
    static_cast<QGridLayout*>(groups_[channel]->layout())->addWidget(progress_, 2, 0, 1, 3);
    if (!device.StartZMeasurement(std::uint8_t(channel), regulation::kZParameter, kind)) {
        progress_->hide();
        QMessageBox::warning(
            window_.Window(), "Z-meter",
            QString("Channel #%1 refused the measurement: %2")
                .arg(channel + 1)
                .arg(QString::fromStdString(protocol::ExchangeFailureText(device))));
        return;
    }
    progress_->setValue(0);
    progress_->show();
    comparison_->clear();
    // This result belongs to an earlier measurement; without it Storage stays off until a new one
    // is read.
    lastResult_.reset();
    // Must exist before enableChannels runs, which takes a live wait_ as busy. No callback is
    // given for the end, because the timer polls Finished.
    wait_ = std::make_unique<regulation::ControllerWait>(device, regulation::kZOperationName,
                                                         regulation::ProbeUntilAnswer(device),
                                                         regulation::ControllerWait::OnFinished{});
    stopWaiting_->show();
    enableChannels();
    // The first tick is run by hand, so the seconds appear at once and not after the first
    // interval.
    TimerWaitZTimer();
    timerWaitZ_.start();
}

void ZMeterPage::TimerWaitZTimer() {
    if (!wait_) return;
    const long elapsed = wait_->ElapsedSeconds();
    result_->setText(QString("%1 sec").arg(elapsed));
    // QProgressBar ignores a value beyond its maximum, so the bar is held at full while the label
    // goes on counting.
    progress_->setValue(int(std::min<long>(elapsed, progress_->maximum())));
    // finishWait destroys wait_, so nothing after this may use it.
    if (wait_->Finished()) finishWait();
}

// Ends the wait without reading a result, because the connection is going. Two signals lead here
// and may both come for one hang-up; the second call then finds no wait_ and returns.
void ZMeterPage::abandonWait() {
    if (!wait_) return;
    wait_->Join(); // its probes must end while the port is still open
    timerWaitZ_.stop();
    wait_.reset();
    progress_->hide();
    stopWaiting_->hide();
    result_->setText(regulation::kZFailureText);
    enableChannels();
}

// Only passes the request on. The page is put back by a later tick, once Finished is true and
// finishWait finds the outcome Stopped.
void ZMeterPage::StopWaiting() {
    if (wait_) wait_->Stop();
}

void ZMeterPage::finishWait() {
    timerWaitZ_.stop();
    // Taken before the reset, which destroys the object that holds it.
    const regulation::WaitOutcome outcome = wait_->Outcome();
    wait_.reset();
    progress_->hide();
    stopWaiting_->hide();
    enableChannels();
    // Any other outcome goes on to read the result; should that read fail, btGetResultZClick shows
    // the failure text itself.
    if (outcome == regulation::WaitOutcome::Stopped ||
        outcome == regulation::WaitOutcome::LineLost) {
        result_->setText(regulation::kZFailureText);
        state_->setText(QString("Z-meter: ") + regulation::WaitOutcomeText(outcome) + ".");
        return;
    }
    // Removes the message that an earlier stopped or lost wait may have left.
    state_->clear();
    btGetResultZClick();
    // The measurement interrupted the telemetry output: it is stopped, or given back to the
    // monitor when that acquires.
    context().telemetryOutput().Release(protocol::TelemetryUser::PidPage);
}

// Serves both the button and the end of a wait; finishWait has already dropped wait_ by then. A
// failed read empties lastResult_ and turns Storage off, so an older result cannot be stored by
// mistake.
void ZMeterPage::btGetResultZClick() {
    if (!mayTalk()) return;
    const auto result = regulation::ReadResult(context().device());
    lastResult_ = result;
    storage_->setEnabled(result.has_value());
    comparison_->clear();
    if (!result) {
        result_->setText(regulation::kZFailureText);
        return;
    }
    result_->setText(QString::fromStdString(regulation::ResultText(*result)));
    const int ch = result->channel;
    // The channel comes from the result itself, not from the button last pressed. Only 0 and 1
    // have a group on this page; a result with another number is shown without a comparison.
    if (ch < 2) {
        const auto reference = regulation::ReadReference(context().device(), std::uint8_t(ch));
        // Three cases: a reference that could not be read leaves the comparison empty, one that
        // was read but holds nothing gets the notice, and a stored one is compared.
        if (reference && !regulation::HoldsReference(*reference))
            comparison_->setText(QString("Channel #%1 has no reference stored yet.").arg(ch + 1));
        else if (reference)
            comparison_->setText(
                QString("Channel #%1 %2")
                    .arg(ch + 1)
                    .arg(QString::fromStdString(regulation::ComparisonText(*result, *reference))));
    }
}

// Asks before replacing a reference, then lets the controller store its result. A refusal at any
// stage leaves the labels as they were.
void ZMeterPage::btStorageZClick() {
    if (!lastResult_ || !mayTalk()) return;
    if (!mayReplaceReference(*lastResult_)) return;
    if (!context().device().StoreZResult()) {
        QMessageBox::warning(
            window_.Window(), "Z-meter",
            "Storing the result as reference failed: " +
                QString::fromStdString(protocol::ExchangeFailureText(context().device())));
        return;
    }
    // StoreZResult is given no channel, so both references are read again and whichever changed is
    // shown.
    btGetRefZ_0Click(0);
    btGetRefZ_0Click(1);
}

// Tells whether storing may go on. A reference that cannot be read counts as a no, since it might
// be overwritten unseen. An empty one needs no question, and neither does a channel outside the
// page's two.
bool ZMeterPage::mayReplaceReference(const regulation::ZReading& result) {
    if (result.channel >= 2) return true;
    const int ch = result.channel;
    const auto stored = regulation::ReadReference(context().device(), result.channel);
    if (!stored) {
        QMessageBox::warning(
            window_.Window(), "Z-meter",
            QString("The reference stored for channel #%1 could not be read: "
                    "%2\nNothing was stored.")
                .arg(ch + 1)
                .arg(QString::fromStdString(protocol::ExchangeFailureText(context().device()))));
        return false;
    }
    if (!regulation::HoldsReference(*stored)) return true;
    QMessageBox box(QMessageBox::Question, "Storage",
                    QString("Channel #%1 already holds a reference:\n%2\n\nReplace it with "
                            "this result?\n%3")
                        .arg(ch + 1)
                        .arg(QString::fromStdString(regulation::ReferenceText(*stored)))
                        .arg(QString::fromStdString(regulation::ReferenceText(result))),
                    QMessageBox::Yes | QMessageBox::No, window_.Window());
    // Pressing Enter without reading the question keeps the stored reference.
    box.setDefaultButton(QMessageBox::No);
    // A line lost while the question is open closes it, which does not count as a Yes.
    connect(&context(), &AppContext::connectionLost, &box, &QMessageBox::reject);
    // exec runs its own event loop, so the connection can go before it returns; a Yes counts only
    // while still connected.
    return box.exec() == QMessageBox::Yes && context().connected();
}

// A failed read leaves the label with its earlier text and shows no message.
void ZMeterPage::btGetRefZ_0Click(int channel) {
    if (!mayTalk()) return;
    const auto reference = regulation::ReadReference(context().device(), std::uint8_t(channel));
    if (!reference) return;
    references_[channel]->setText(QString::fromStdString(regulation::ReferenceText(*reference)));
}

// The result is dropped before enableChannels runs, which would otherwise offer it for storing on
// the new connection.
void ZMeterPage::connectionChanged(bool connected) {
    lastResult_.reset(); // another controller may answer now
    state_->setText(connected ? QString() : QString("not connected"));
    enableChannels();
}

namespace {

// Constructed during static initialisation; the page itself is made only when the first lambda is
// called.
const MainActionRegistration zmeterAction{{
    {"actZMeter", "10. Z-meter", "Z-Meter settings", ActionGroup::Advanced, 100, true, {}},
    [](AppContext& context, MainWindowServices& window) -> MainPage* {
        return new ZMeterPage(context, window);
    },
    [](AppContext&, MainWindowServices& window) { window.ClearAdvancedSelection(); },
}};

} // namespace
} // namespace kt::ui
