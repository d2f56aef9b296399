#include "settings/ui/boot_page.h"

#include "app/ui/app_context.h"
#include "app/ui/main_actions.h"
#include "protocol/device_status.h"
#include "protocol/exchange_failure.h"
#include "regulation/ui/program_page.h"
#include "settings/channel_pair.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kt::ui {
namespace {

const char* const kModesList = "<b><FONT size=\"14\">Operation modes:</FONT></b><br><UL>"
                               "<LI><A href=\"3\">Constant Temperature (PID-Regulation)</A></LI>"
                               "<LI><A href=\"4\">Constant Voltage</A></LI>"
                               "<LI><A href=\"1\">Regulation according to program</A></LI>"
                               "<LI><A href=\"2\">T-Regulation (Relay)</A></LI></UL><BR>";

const char* modeDescription(const QString& anchor) {
    if (anchor == "1")
        return "<b>Mode «Program»</b><br>"
               "Programs are stored in the controller's non-volatile memory: up to 16 programs "
               "(0-15) of up to 50 lines each (0-49). A line holds a setpoint in K for modes 2 "
               "and 3 or a voltage in V for mode 4; a time in seconds (at most 65535) after "
               "which the line is left; a byte whose high 4 bits give the line's mode (0 "
               "regulation forbidden, 2 T-regulation, 3 PID, 4 constant voltage) and whose low "
               "4 bits give the program to go to (0-15) when the time expires; and the line to "
               "go to.<br>Each program slot has a status: 255 no program, 0 the program's "
               "beginning, 1-244 a program but not its beginning. A program number above 15 "
               "stops regulation. Programs can be cascaded and cycled.";
    if (anchor == "2")
        return "<b>T-Regulation (relay)</b><br>"
               "The TEC gets a stepped voltage ± UTreg whose polarity switches with the sign of "
               "the difference between the set and the current temperature.<br>Example: UTreg "
               "= 1.1 V at 308 K (35 °C).<pre>  U +1.1 ─┐   ┌──┐   ┌─\n"
               "         │   │  │   │\n  U -1.1  └───┘  └───┘</pre>";
    if (anchor == "3")
        return "<b>Constant Temperature</b><br>"
               "The TEC voltage is computed by PID regulation, within the allowed temperature "
               "limits and the voltage limit. The PID coefficients are set by the user. The "
               "mode is started by a command or by auto-start.";
    if (anchor == "4")
        return "<b>Constant Voltage</b><br>"
               "The TEC voltage is held at the set value; the sign «-» stands for the heating "
               "polarity. The mode is started by a command or by auto-start.";
    return "";
}

QDoubleSpinBox* valueField(QWidget* parent, const QString& name, double lo, double hi) {
    auto* field = new QDoubleSpinBox(parent);
    field->setObjectName(name);
    field->setDecimals(2);
    field->setRange(lo, hi);
    return field;
}

} // namespace

BootPage::BootPage(AppContext& context, MainWindowServices& window)
    : SettingsPage(context, window, "TabBoot", "Start of regulation after restarting",
                   "btAutoStartApply") {
    auto* grid = new QGridLayout(values());
    grid->setContentsMargins(0, 0, 0, 0);
    for (int ch = 0; ch < 2; ++ch) {
        auto* group = new QGroupBox(QString("Channel #%1").arg(ch + 1), values());
        buildChannel(ch, group);
        grid->addWidget(group, 0, ch);
    }
    auto* general = new QGroupBox("General options", values());
    auto* form = new QFormLayout(general);
    cbScreen_ = new QComboBox(general);
    cbScreen_->setObjectName("cbScreen");
    cbScreen_->addItems({"Channel 1 & 2", "Channel 1", "Channel 2", "Device Info"});
    cbUnits_ = new QComboBox(general);
    cbUnits_->setObjectName("cbUnits");
    cbUnits_->addItems({"Kelvin [K]", "Celsius [C°]"});
    form->addRow("Boot up LCD screen:", cbScreen_);
    form->addRow("Temperature units:", cbUnits_);
    grid->addWidget(general, 1, 0, 1, 2);
    resultLabel()->setObjectName("lbAutoStartResult");

    help_ = new QLabel(this);
    help_->setObjectName("HTMLStaticText4");
    help_->setWordWrap(true);
    help_->setTextFormat(Qt::RichText);
    body()->addWidget(help_);
    connect(help_, &QLabel::linkActivated, this, &BootPage::showHelp);
    showHelp({});
    for (int ch = 0; ch < 2; ++ch)
        cbStartModeChange(ch);
}

void BootPage::buildChannel(int ch, QWidget* parent) {
    Channel& c = channels_[ch];
    auto* layout = new QVBoxLayout(parent);
    auto* modeRow = new QFormLayout;
    c.mode = new QComboBox(parent);
    c.mode->setObjectName(QString("cbStartMode%1").arg(ch));
    c.mode->addItems({"Idle", "Run program", "T-Regulation", "PID", "Constant voltage"});
    modeRow->addRow("Mode:", c.mode);
    layout->addLayout(modeRow);

    c.program = new QGroupBox(" Programm ", parent);
    c.program->setObjectName(QString("grpProgramm%1").arg(ch));
    auto* programForm = new QFormLayout(c.program);
    c.programNumber = new QSpinBox(c.program);
    c.programNumber->setObjectName(QString("spinProg%1").arg(ch));
    c.programNumber->setRange(0, 15);
    c.delay = new QSpinBox(c.program);
    c.delay->setObjectName(QString("spinDelay%1").arg(ch));
    c.delay->setRange(0, 255);
    auto* show = new QPushButton("Show prog", c.program);
    show->setObjectName(QString("btShowProg%1").arg(ch));
    programForm->addRow("Start with \nprogram #", c.programNumber);
    programForm->addRow("Delay before \n    start (sec):", c.delay);
    programForm->addRow(show);
    connect(show, &QPushButton::clicked, this,
            [this, ch] { ShowProgramPage(window(), channels_[ch].programNumber->value()); });

    auto temperatureGroup = [&](const QString& title, const QString& group, const QString& field,
                                QDoubleSpinBox*& value, QLabel*& label) {
        auto* box = new QGroupBox(title, parent);
        box->setObjectName(group);
        auto* form = new QFormLayout(box);
        value = valueField(box, field, 203, 403);
        label = new QLabel("T [K]:", box);
        form->addRow(label, value);
        return box;
    };
    c.tRegulation =
        temperatureGroup(" T-Regulation ", QString("grpTReg%1").arg(ch),
                         QString("spinTReg%1").arg(ch), c.tRegulationValue, c.tRegulationLabel);
    c.pid = temperatureGroup(" PID Regulation ", QString("grpPID%1").arg(ch),
                             QString("spinPID%1").arg(ch), c.pidValue, c.pidLabel);
    c.voltage = new QGroupBox("Constant Voltage", parent);
    c.voltage->setObjectName(QString("grpVoltage%1").arg(ch));
    auto* voltageForm = new QFormLayout(c.voltage);
    c.volts = valueField(c.voltage, QString("spinVoltage%1").arg(ch), -400, 400);
    voltageForm->addRow("U [V]:", c.volts);

    auto* groups = new QGridLayout;
    groups->addWidget(c.program, 0, 0);
    groups->addWidget(c.voltage, 0, 1);
    groups->addWidget(c.tRegulation, 1, 0);
    groups->addWidget(c.pid, 1, 1);
    layout->addLayout(groups);
    connect(c.mode, &QComboBox::currentIndexChanged, this, [this, ch] { cbStartModeChange(ch); });
}

void BootPage::cbStartModeChange(int ch) {
    Channel& c = channels_[ch];
    const int mode = c.mode->currentIndex();
    c.program->setEnabled(mode == protocol::kModeProgram);
    c.tRegulation->setEnabled(mode == protocol::kModeTRegulation);
    c.pid->setEnabled(mode == protocol::kModePid);
    c.voltage->setEnabled(mode == protocol::kModeConstantVoltage);
}

void BootPage::showHelp(const QString& anchor) {
    // The list's markup sizes its heading in points; Qt reads the size attribute as the
    // 1..7 scale of HTML, so the points go in as a style.
    const QString list =
        QString(kModesList).replace("<FONT size=\"14\">", "<FONT style=\"font-size:14pt\">");
    help_->setText(list + modeDescription(anchor));
}

void BootPage::ShowUnit() {
    const QString caption = "T" + context().temperatureUnitText() + ":";
    for (Channel& c : channels_) {
        c.tRegulationLabel->setText(caption);
        c.pidLabel->setText(caption);
    }
}

std::optional<settings::AutoStartBounds> BootPage::boundsOf(int ch) {
    if (channels_[ch].bounds) return channels_[ch].bounds;
    const auto device = [this](const char* key, int ch, std::vector<double>& out) {
        return settings::FindChannelSetting(key)->get(context().device(), std::uint8_t(ch), out);
    };
    std::vector<double> limits, vmax;
    if (!device("limits", ch, limits) || !device("vmax", ch, vmax)) return std::nullopt;
    channels_[ch].bounds =
        settings::AutoStartBounds{float(limits[0]), float(limits[1]), float(vmax[0])};
    return channels_[ch].bounds;
}

void BootPage::ReadController() {
    protocol::TKT7200Adv& device = context().device();
    const double offset = context().temperatureOffset();
    QStringList failures;
    std::uint8_t options = settings::kGeneralOptionsUnread;
    if (!device.ReadGeneralOptions(options)) {
        options = settings::kGeneralOptionsUnread;
        failures << "The general options could not be read.";
    }
    cbScreen_->setCurrentIndex(settings::BootScreenOf(options) < settings::kBootScreens
                                   ? settings::BootScreenOf(options)
                                   : -1);
    cbUnits_->setCurrentIndex(
        settings::UnitOf(options) < settings::kUnits ? settings::UnitOf(options) : -1);
    ShowUnit();

    for (int ch = 0; ch < 2; ++ch) {
        Channel& c = channels_[ch];
        c.bounds.reset();
        if (const auto bounds = boundsOf(ch)) {
            for (QDoubleSpinBox* field : {c.tRegulationValue, c.pidValue})
                field->setRange(bounds->tminK + offset, bounds->tmaxK + offset);
            c.volts->setRange(-bounds->vmax, bounds->vmax);
        }
        std::vector<double> setpoint;
        if (settings::FindChannelSetting("setpoint")->get(device, std::uint8_t(ch), setpoint)) {
            c.tRegulationValue->setValue(setpoint[0] + offset);
            c.pidValue->setValue(setpoint[0] + offset);
        }
        std::vector<double> record;
        if (!settings::FindChannelSetting("autostart")->get(device, std::uint8_t(ch), record)) {
            failures << QString("Channel #%1: the auto-start mode could not be read.").arg(ch + 1);
            continue;
        }
        settings::AutoStartFields fields = fieldsOf(c);
        settings::ShowAutoStartRecord(record, offset, fields);
        c.mode->setCurrentIndex(fields.mode);
        c.programNumber->setValue(fields.program);
        c.delay->setValue(fields.delay);
        c.tRegulationValue->setValue(fields.tRegulation);
        c.pidValue->setValue(fields.pid);
        c.volts->setValue(fields.volts);
    }
    shownOffset_ = offset;
    for (int ch = 0; ch < 2; ++ch)
        cbStartModeChange(ch);
    SetResult(failures.join("\n"));
}

settings::AutoStartFields BootPage::fieldsOf(const Channel& c) const {
    settings::AutoStartFields fields;
    fields.mode = c.mode->currentIndex();
    fields.program = c.programNumber->value();
    fields.delay = c.delay->value();
    fields.tRegulation = c.tRegulationValue->value();
    fields.pid = c.pidValue->value();
    fields.volts = c.volts->value();
    return fields;
}

void BootPage::Apply() {
    // The fields are in the unit they are shown in, whatever unit is chosen below.
    const double offset = shownOffset_;
    settings::ChannelPairValues records;
    for (int ch = 0; ch < 2; ++ch) {
        const settings::AutoStartFields fields = fieldsOf(channels_[ch]);
        const int mode = fields.mode;
        if (mode != protocol::kModeIdle && mode != protocol::kModeProgram) {
            const auto bounds = boundsOf(ch);
            if (!bounds) {
                QMessageBox::critical(window().Window(), "Input ERROR!",
                                      "The limits of the channel could not be read from the "
                                      "device.");
                return;
            }
            const std::string refusal = settings::CheckAutoStartFields(fields, *bounds, offset);
            if (!refusal.empty()) {
                QMessageBox::critical(window().Window(), "Input ERROR!",
                                      QString("Channel #%1: ").arg(ch + 1) +
                                          QString::fromStdString(refusal));
                return;
            }
        }
        records[ch] = settings::AutoStartRecord(fields, offset);
    }

    protocol::TKT7200Adv& device = context().device();
    QStringList failures;
    const int unit = cbUnits_->currentIndex() >= 0 ? cbUnits_->currentIndex()
                                                   : (context().temperatureOffset() == 0 ? 0 : 1);
    const int screen = std::max(0, cbScreen_->currentIndex());
    std::optional<double> unitOffset;
    if (device.WriteGeneralOptions(settings::GeneralOptionsByte(screen, unit))) {
        // The unit the controller answers with is the one in force.
        if (device.unitCodeHigh < settings::kUnits)
            unitOffset = settings::UnitOffset(device.unitCodeHigh);
    } else
        failures << "The general options were not written: " +
                        QString::fromStdString(protocol::ExchangeFailureText(device));
    const settings::ChannelPairOutcome written =
        settings::WriteChannelPair(device, "autostart", records);
    if (!written.failure.empty()) failures << QString::fromStdString(written.failure);
    SetResult(failures.join("\n"));
    // Last, as it reads the page again in the unit now in force.
    if (unitOffset && *unitOffset != context().temperatureOffset())
        context().setTemperatureOffset(*unitOffset);
}

namespace {

const MainActionRegistration bootAction{{
    {"actBootMode",
     "6. Boot Mode",
     "What the channels do when the controller is switched on",
     ActionGroup::Advanced,
     60,
     true,
     {}},
    [](AppContext& context, MainWindowServices& window) -> MainPage* {
        return new BootPage(context, window);
    },
    nullptr,
}};

} // namespace
} // namespace kt::ui
