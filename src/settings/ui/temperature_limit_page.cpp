/*
 * Builds the settings page for the lowest and highest allowed temperature of two channels and the
 * time limit that goes with them. The device side works in kelvin while the fields show the
 * display unit, so showChannel converts on the way in and Apply passes the unit's offset along
 * with the typed values on the way out. ReadController and the read-back after Apply both go
 * through showChannel, which keeps the conversion in one place. ShowUnit adapts the description
 * and the temperature fields to the current unit.
 */
#include "settings/ui/temperature_limit_page.h"

#include "app/ui/app_context.h"
#include "app/ui/main_actions.h"
#include "common/ui/number_field.h"
#include "settings/temperature_limits.h"
#include "settings/ui/setting_field.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kt::ui {

TemperatureLimitPage::TemperatureLimitPage(AppContext& context, MainWindowServices& window)
    : SettingsPage(context, window, "TabTemperatureLimit", "Writing Limiting Temperatures",
                   "btTemperatureApply") {
    auto* row = new QHBoxLayout(values());
    row->setContentsMargins(0, 0, 0, 0);
    for (int ch = 0; ch < 2; ++ch) {
        auto* group = new QGroupBox(QString("Channel #%1").arg(ch + 1), values());
        auto* form = new QFormLayout(group);
        Channel& c = channels_[ch];
        const QString channel = QString("Channel #%1 ").arg(ch + 1);
        // The setting is addressed by its group and key, "limits" and "tmin"; ShowUnit names the
        // same pair again for this field, so both places must change together.
        c.minimum =
            AddField(BindChannelSetting(group, "limits", "tmin", QString("numEditMinT%1").arg(ch),
                                        channel + "Min T", "Minimal allowable temperature"));
        c.maximum =
            AddField(BindChannelSetting(group, "limits", "tmax", QString("numEditMaxT%1").arg(ch),
                                        channel + "Max T", "Maximal allowable temperature"));
        c.time = AddField(BindChannelSetting(
            group, "limits", "time", QString("numEditTime%1").arg(ch), channel + "Time limit",
            "If during this time temperature happens to be beyond the set limits "
            "- the error signal is outputted. (1...255 sec.) "));
        form->addRow("Min T (fl1):", c.minimum);
        form->addRow("Max T (fl2):", c.maximum);
        form->addRow("Time limit (d):", c.time);
        row->addWidget(group);
    }
    row->addStretch(1);
    resultLabel()->setObjectName("HTMLabel20");
    // Kept as a member without text, because its wording depends on the display unit and is set by
    // ShowUnit.
    description_ = new QLabel(this);
    description_->setObjectName("HTMLStaticText3");
    description_->setWordWrap(true);
    body()->addWidget(description_);
}

// Changes descriptions and units but not the numbers in the fields; those follow when the
// controller is read again through showChannel.
void TemperatureLimitPage::ShowUnit() {
    const double offset = context().temperatureOffset();
    description_->setText(QString::fromStdString(settings::TemperatureLimitsDescription(offset)));
    // Drops the first and the last character of the unit text, so "[K]" would become "K". The text
    // needs at least two characters, because chopped(1) must still find one to remove.
    const QString unit = context().temperatureUnitText().mid(1).chopped(1);
    for (Channel& c : channels_) {
        // The two temperatures are adapted, while the time limit is in seconds and does not depend
        // on the unit.
        ShowTemperatureUnit(c.minimum, "limits", "tmin", offset, unit);
        ShowTemperatureUnit(c.maximum, "limits", "tmax", offset, unit);
    }
}

// Takes one channel's values in kelvin and shows them in the display unit, or shows the reason
// when they could not be read.
void TemperatureLimitPage::showChannel(int ch, bool ok, const std::vector<double>& kelvin,
                                       const std::string& why) {
    std::vector<double> shown;
    // After a failed read kelvin may hold no values, so it is not converted and shown stays empty;
    // ShowRead then works from why.
    if (ok) {
        const settings::LimitFields fields =
            settings::LimitFieldsFromKelvin(kelvin, context().temperatureOffset());
        // The order minimum, maximum, time must match the field list passed to ShowRead below and
        // the indexes used in Apply.
        shown = {fields.minimum, fields.maximum, fields.time};
    }
    const Channel& c = channels_[ch];
    ShowRead(ok, shown, {c.minimum, c.maximum, c.time}, why);
}

void TemperatureLimitPage::ReadController() {
    settings::ChannelPairValues values;
    const settings::ChannelPairOutcome read =
        settings::ReadChannelPair(context().device(), "limits", values);
    for (int ch = 0; ch < 2; ++ch)
        showChannel(ch, read.ok[ch], values[ch], read.why[ch]);
    SetResult(QString::fromStdString(read.failure));
}

// Sends the channels whose three fields all hold a value, and reports the others beside the result
// of the write.
void TemperatureLimitPage::Apply() {
    settings::LimitChannels fields;
    QStringList notSent;
    for (int ch = 0; ch < 2; ++ch) {
        const Channel& c = channels_[ch];
        // A channel without a full set of values stays an empty optional, which marks it as not to
        // be sent; its reason goes to notSent.
        if (const auto values = ChannelValues(ch, {c.minimum, c.maximum, c.time}, notSent))
            fields[ch] = settings::LimitFields{(*values)[0], (*values)[1], (*values)[2]};
    }
    if (!fields[0] && !fields[1]) {
        SetResult("Nothing was sent: no channel holds values read from the controller or "
                  "typed.\n" +
                  notSent.join("\n"));
        return;
    }
    // The fields are in the display unit, so the offset has to be the one they were shown with.
    const settings::LimitsApplyResult result =
        settings::ApplyTemperatureLimits(context().device(), fields, context().temperatureOffset());
    // The fields show what the controller holds now; a channel not sent, or refused, keeps what
    // was typed.
    for (int ch = 0; ch < 2; ++ch)
        if (result.written[ch] && result.readOk[ch]) showChannel(ch, true, result.readBack[ch], {});
    QString text = QString::fromStdString(result.Text());
    // The line break is added just when the result text is not empty, so the message does not
    // start with a blank line.
    if (!notSent.isEmpty()) text += (text.isEmpty() ? "" : "\n") + notSent.join("\n");
    SetResult(text);
}

namespace {

// Registers the page during static initialization; the lambda creates it later, on request.
const MainActionRegistration temperatureLimitAction{{
    {"actTemperatureLimit",
     "3.2. Temperature Limit",
     "Limiting temperatures of the channels",
     ActionGroup::Advanced,
     32,
     true,
     {}},
    [](AppContext& context, MainWindowServices& window) -> MainPage* {
        return new TemperatureLimitPage(context, window);
    },
    nullptr,
}};

} // namespace
} // namespace kt::ui
