#include "settings/ui/temperature_limit_page.h"

#include "app/ui/app_context.h"
#include "app/ui/main_actions.h"
#include "settings/temperature_limits.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kt::ui {
namespace {

constexpr double kFieldRange = 1000; // any temperature a field may hold, in either unit

QDoubleSpinBox* temperatureField(QWidget* parent, const QString& name, const QString& hint) {
    auto* field = new QDoubleSpinBox(parent);
    field->setObjectName(name);
    field->setDecimals(2);
    field->setRange(-kFieldRange, kFieldRange);
    field->setToolTip(hint);
    return field;
}

} // namespace

TemperatureLimitPage::TemperatureLimitPage(AppContext& context, MainWindowServices& window)
    : SettingsPage(context, window, "TabTemperatureLimit", "Writing Limiting Temperatures",
                   "btTemperatureApply") {
    auto* row = new QHBoxLayout(values());
    row->setContentsMargins(0, 0, 0, 0);
    for (int ch = 0; ch < 2; ++ch) {
        auto* group = new QGroupBox(QString("Channel #%1").arg(ch + 1), values());
        auto* form = new QFormLayout(group);
        Channel& c = channels_[ch];
        c.minimum = temperatureField(group, QString("numEditMinT%1").arg(ch),
                                     "Minimal allowable temperature");
        c.maximum = temperatureField(group, QString("numEditMaxT%1").arg(ch),
                                     "Maximal allowable temperature");
        c.time = new QSpinBox(group);
        c.time->setObjectName(QString("numEditTime%1").arg(ch));
        c.time->setRange(1, 255);
        c.time->setToolTip("If during this time temperature happens to be beyond the set limits "
                           "- the error signal is outputted. (1...255 sec.) ");
        form->addRow("Min T (fl1):", c.minimum);
        form->addRow("Max T (fl2):", c.maximum);
        form->addRow("Time limit (d):", c.time);
        row->addWidget(group);
    }
    row->addStretch(1);
    resultLabel()->setObjectName("HTMLabel20");
    description_ = new QLabel(this);
    description_->setObjectName("HTMLStaticText3");
    description_->setWordWrap(true);
    body()->addWidget(description_);
}

void TemperatureLimitPage::ShowUnit() {
    const double offset = context().temperatureOffset();
    description_->setText(QString::fromStdString(settings::TemperatureLimitsDescription(offset)));
    const QString suffix = " " + context().temperatureUnitText().mid(1).chopped(1);
    for (Channel& c : channels_) {
        c.minimum->setSuffix(suffix);
        c.maximum->setSuffix(suffix);
    }
}

void TemperatureLimitPage::ReadController() {
    settings::ChannelPairValues values;
    const settings::ChannelPairOutcome read =
        settings::ReadChannelPair(context().device(), "limits", values);
    for (int ch = 0; ch < 2; ++ch) {
        if (!read.ok[ch]) continue;
        const settings::LimitFields fields =
            settings::LimitFieldsFromKelvin(values[ch], context().temperatureOffset());
        channels_[ch].minimum->setValue(fields.minimum);
        channels_[ch].maximum->setValue(fields.maximum);
        channels_[ch].time->setValue(int(fields.time));
    }
    SetResult(QString::fromStdString(read.failure));
}

void TemperatureLimitPage::Apply() {
    std::array<settings::LimitFields, 2> fields;
    for (int ch = 0; ch < 2; ++ch)
        fields[ch] = {channels_[ch].minimum->value(), channels_[ch].maximum->value(),
                      double(channels_[ch].time->value())};
    const settings::LimitsApplyResult result =
        settings::ApplyTemperatureLimits(context().device(), fields, context().temperatureOffset());
    SetResult(QString::fromStdString(result.Text()));
}

namespace {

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
