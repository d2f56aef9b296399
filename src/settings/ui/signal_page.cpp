/*
 * Builds the settings page for the settled-temperature signal of two channels. The constructor
 * registers three number fields per channel with the base page; ReadController fills them from the
 * device, and Apply sends the typed values, reads the device again and shows what it holds
 * afterwards. Between fields and device the values travel as one vector per channel in the fixed
 * order deviation, d1, d2, and an empty vector stands for a channel that has nothing to send. The
 * registration at the end supplies the factory that creates the page.
 */
#include "settings/ui/signal_page.h"

#include "app/ui/app_context.h"
#include "app/ui/main_actions.h"
#include "common/number_format.h"
#include "common/ui/number_field.h"
#include "settings/channel_pair.h"
#include "settings/ui/setting_field.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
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

} // namespace

SignalPage::SignalPage(AppContext& context, MainWindowServices& window)
    : SettingsPage(context, window, "TabSignal", "Criterion of Signal of Setting",
                   "btCriterionOfSignalApply") {
    // The layout belongs to values(), so both groups and the figure are greyed together without a
    // connection, while the description added to body() further down stays outside that part.
    auto* row = new QHBoxLayout(values());
    row->setContentsMargins(0, 0, 0, 0);
    for (int ch = 0; ch < 2; ++ch) {
        auto* group = new QGroupBox(QString("Channel #%1").arg(ch + 1), values());
        auto* form = new QFormLayout(group);
        Channel& c = channels_[ch];
        const QString channel = QString("Channel #%1 ").arg(ch + 1);
        // AddField makes the base page watch the field for unwritten edits and refused text; a
        // field left out of it would lose both checks. Captions count channels from 1 but object
        // names from 0, so "Channel #1" holds spinD1_0.
        c.d1 = AddField(BindChannelSetting(
            group, "criterion", "d1", QString("spinD1_%1").arg(ch), channel + "d1",
            "2…255 - number of periods of PID Controller after which if "
            "temperature is within the limits, the appropriate status signal is on"));
        c.d2 = AddField(BindChannelSetting(
            group, "criterion", "d2", QString("spinD2_%1").arg(ch), channel + "d2",
            "2…255 - number of periods of PID Controller after which if "
            "temperature has gone beyond the limits, the appropriate status signal is off"));
        c.deviation =
            AddField(BindChannelSetting(group, "criterion", "dtset", QString("spinDev%1").arg(ch),
                                        channel + "Allowable deviation"));
        // The rows run d1, d2, deviation, which differs from the order of the value vectors;
        // moving a row here does not affect what is sent.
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
        // The anchor is the href text inside kDescription, so the two strings must stay equal.
        // window() is the page's own accessor for the main window services and hides the QWidget
        // function of that name.
        if (anchor == "KT7207") this->window().RunAction("actKT7207");
    });
}

// Both channels are read in one call but shown separately, so a failure on one still leaves the
// other with fresh values.
void SignalPage::ReadController() {
    settings::ChannelPairValues values;
    const settings::ChannelPairOutcome read =
        settings::ReadChannelPair(context().device(), "criterion", values);
    for (int ch = 0; ch < 2; ++ch) {
        const Channel& c = channels_[ch];
        // The field list must follow the order of the values in the vector: index 0 is the
        // deviation, 1 is d1 and 2 is d2.
        ShowRead(read.ok[ch], values[ch], {c.deviation, c.d1, c.d2}, read.why[ch]);
    }
    SetResult(QString::fromStdString(read.failure));
}

// Works on each channel independently and collects one line of result text as it goes, so one
// channel can succeed while the other is skipped or refused.
void SignalPage::Apply() {
    settings::ChannelPairValues values;
    QStringList lines;
    for (int ch = 0; ch < 2; ++ch) {
        const Channel& c = channels_[ch];
        // A channel with a field that holds no value keeps its empty vector, and ChannelValues
        // adds the reason to lines.
        if (const auto typed = ChannelValues(ch, {c.deviation, c.d1, c.d2}, lines))
            values[ch] = *typed;
    }
    // With both vectors empty there is nothing to write, so the device is not touched and the
    // collected reasons are shown instead.
    if (values[0].empty() && values[1].empty()) {
        SetResult("Nothing was sent: no channel holds values read from the controller or "
                  "typed.\n" +
                  lines.join("\n"));
        return;
    }
    protocol::TKT7200Adv& device = context().device();
    const settings::ChannelPairOutcome written =
        settings::WriteChannelPair(device, "criterion", values);
    settings::ChannelPairValues now;
    // The read covers both channels even when one was written; the loop below uses its values just
    // for channels that were sent and accepted.
    const settings::ChannelPairOutcome read = settings::ReadChannelPair(device, "criterion", now);
    for (int ch = 0; ch < 2; ++ch) {
        const Channel& c = channels_[ch];
        // A channel skipped for lack of values already has its line from ChannelValues.
        if (!written.sent[ch]) continue;
        // After a failed write the fields are left alone, so the typed values remain for another
        // try.
        if (!written.ok[ch]) {
            lines << QString::fromStdString(written.why[ch]);
        } else if (read.ok[ch]) {
            ShowRead(true, now[ch], {c.deviation, c.d1, c.d2}, {});
            // The indexes follow the vector order, not the order of the sentence: {0.5, 10, 5} is
            // reported as d1 = 10, d2 = 5, deviation 0.50 K.
            lines << QString("Channel #%1: the controller now holds d1 = %2, d2 = %3, "
                             "deviation %4 K.")
                         .arg(ch + 1)
                         .arg(now[ch][1])
                         .arg(now[ch][2])
                         .arg(QString::fromStdString(common::FormatFixed(now[ch][0], 2)));
        } else {
            lines << QString::fromStdString(read.why[ch]);
        }
    }
    SetResult(lines.join("\n"));
}

namespace {

// Constructed during static initialization, before any page exists; the page itself is created
// when the lambda is called with a context and a window.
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
