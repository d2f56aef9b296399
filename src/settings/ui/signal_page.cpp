#include "settings/ui/signal_page.h"

#include "app/ui/app_context.h"
#include "app/ui/main_actions.h"
#include "settings/channel_pair.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kt::ui {
namespace {

const char* const kDescription =
    "<b>Description</b><br>"
    "The controller sets the status signal of a channel when the temperature has settled at "
    "the setpoint: when it has stayed within the allowable deviation (dTSet) around the "
    "setpoint for d1 periods of the PID controller, the signal turns on; when it has been "
    "beyond the deviation for d2 periods, the signal turns off.<br>"
    "Please keep d2 not greater than d1, and both not less than 2.<br>"
    "With the <a href=\"KT7207\">board KT7207</a> the relay switches according to d1 and d2.";

// How the signal follows the temperature, drawn in text: on after d1 periods inside the
// band, off after d2 periods outside.
const char* const kFigure = "<pre>"
                            "   T  ─────╮  inside ±dTSet     ╭──── outside\n"
                            "           ╰────────────────────╯\n"
                            "signal  off │←── d1 ──→│ on       │←d2→│ off"
                            "</pre>";

QSpinBox* periodsField(QWidget* parent, const QString& name, const QString& hint) {
    auto* field = new QSpinBox(parent);
    field->setObjectName(name);
    // The controller takes 2..255; a value below 2 is sent as typed and refused there.
    field->setRange(0, 255);
    field->setToolTip(hint);
    return field;
}

} // namespace

SignalPage::SignalPage(AppContext& context, MainWindowServices& window)
    : SettingsPage(context, window, "TabSignal", "Criterion of Signal of Setting",
                   "btCriterionOfSignalApply") {
    auto* row = new QHBoxLayout(values());
    row->setContentsMargins(0, 0, 0, 0);
    for (int ch = 0; ch < 2; ++ch) {
        auto* group = new QGroupBox(QString("Channel #%1").arg(ch + 1), values());
        auto* form = new QFormLayout(group);
        Channel& c = channels_[ch];
        c.d1 =
            periodsField(group, QString("spinD1_%1").arg(ch),
                         "2…255 - number of periods of PID Controller after which if "
                         "temperature is within the limits, the appropriate status signal is on");
        c.d2 = periodsField(group, QString("spinD2_%1").arg(ch),
                            "2…255 - number of periods of PID Controller after which if "
                            "temperature has gone beyond the limits, the appropriate status "
                            "signal is off");
        c.deviation = new QDoubleSpinBox(group);
        c.deviation->setObjectName(QString("spinDev%1").arg(ch));
        c.deviation->setRange(0, 100);
        c.deviation->setDecimals(2);
        c.deviation->setSingleStep(0.01);
        c.deviation->setSuffix(" K");
        form->addRow("d1 (2...255):", c.d1);
        form->addRow("d2 (2...255):", c.d2);
        form->addRow("Allowable deviation:", c.deviation);
        row->addWidget(group);
    }
    auto* figure = new QLabel(kFigure, values());
    figure->setObjectName("imgCriterion");
    row->addWidget(figure);
    row->addStretch(1);
    resultLabel()->setObjectName("lbCriterionResult");
    auto* description = new QLabel(kDescription, this);
    description->setObjectName("HTMLStaticText2");
    description->setWordWrap(true);
    body()->addWidget(description);
    // The board's page comes to the front without reading the board.
    connect(description, &QLabel::linkActivated, this, [this](const QString& anchor) {
        if (anchor == "KT7207") this->window().RunAction("actKT7207");
    });
}

void SignalPage::ReadController() {
    settings::ChannelPairValues values;
    const settings::ChannelPairOutcome read =
        settings::ReadChannelPair(context().device(), "criterion", values);
    for (int ch = 0; ch < 2; ++ch) {
        if (!read.ok[ch]) continue;
        channels_[ch].deviation->setValue(values[ch][0]);
        channels_[ch].d1->setValue(int(values[ch][1]));
        channels_[ch].d2->setValue(int(values[ch][2]));
    }
    SetResult(QString::fromStdString(read.failure));
}

void SignalPage::Apply() {
    settings::ChannelPairValues values;
    for (int ch = 0; ch < 2; ++ch)
        values[ch] = {channels_[ch].deviation->value(), double(channels_[ch].d1->value()),
                      double(channels_[ch].d2->value())};
    SetResult(QString::fromStdString(
        settings::WriteChannelPair(context().device(), "criterion", values).failure));
}

namespace {

const MainActionRegistration signalAction{{
    {"actCriterionOfSignal",
     "7. Criterion of Signal of Setting",
     "When the channels signal a settled temperature",
     ActionGroup::Advanced,
     70,
     true,
     {}},
    [](AppContext& context, MainWindowServices& window) -> MainPage* {
        return new SignalPage(context, window);
    },
    nullptr,
}};

} // namespace
} // namespace kt::ui
