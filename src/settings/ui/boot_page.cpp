/*
 * Shows and writes what each of the two channels does at power-on, along with the boot screen and
 * the temperature unit. Reading runs from the controller through readChannel and showRecord into
 * the fields, and writing runs back through fieldsOf, a limits check and one record per channel.
 * The index of a mode box is itself the mode code, and -1 stands for "not known", which keeps that
 * channel from being sent. Temperatures travel in kelvin and are shown with an offset added;
 * shownOffset_ remembers the offset the fields were filled with, so Apply can undo exactly that
 * one.
 */
#include "settings/ui/boot_page.h"

#include "app/ui/app_context.h"
#include "app/ui/main_actions.h"
#include "common/number_format.h"
#include "common/temperature_unit.h"
#include "common/ui/number_field.h"
#include "common/ui/status_colour.h"
#include "protocol/device_status.h"
#include "protocol/exchange_failure.h"
#include "regulation/ui/program_page.h"
#include "settings/channel_pair.h"
#include "settings/ui/setting_field.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace kt::ui {
namespace {

// The href digits are the keys modeDescription compares with, so the two must change together. The
// FONT tag must also stay letter for letter as it is, because showHelp finds it by plain text
// replacement; a changed tag would go to the label without the point size.
const char* const kModesList = "<b><FONT size=\"14\">Operation modes:</FONT></b><br><UL>"
                               "<LI><A href=\"3\">Constant Temperature (PID-Regulation)</A></LI>"
                               "<LI><A href=\"4\">Constant Voltage</A></LI>"
                               "<LI><A href=\"1\">Regulation according to program</A></LI>"
                               "<LI><A href=\"2\">T-Regulation (Relay)</A></LI></UL><BR>";

// An anchor other than "1" to "4" gives an empty text. The constructor relies on this: it calls
// showHelp with an empty anchor, so the page opens with the bare list of links and no description
// below it.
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

// Shown through ShowNotRead even after a successful read: a record fills only the fields of its
// own mode, and the others must say why they are blank.
const char* const kNoValueForMode = "the auto-start holds no value for this mode: type one";

} // namespace

// Builds the widgets only and reads nothing from the controller; the fields stay without
// controller values until ReadController runs. buildChannel fills channels_[ch], so it has to come
// before the loop at the end that uses those pointers.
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
    general_ = new QGroupBox("General options", values());
    general_->setObjectName("grpGeneralOptions");
    auto* form = new QFormLayout(general_);
    cbScreen_ = new QComboBox(general_);
    cbScreen_->setObjectName("cbScreen");
    cbScreen_->addItems({"Channel 1 & 2", "Channel 1", "Channel 2", "Device Info"});
    cbUnits_ = new QComboBox(general_);
    cbUnits_->setObjectName("cbUnits");
    cbUnits_->addItems({"Kelvin [K]", "Celsius [C°]"});
    form->addRow("Boot up LCD screen:", cbScreen_);
    form->addRow("Temperature units:", cbUnits_);
    generalNote_ = new QLabel(general_);
    generalNote_->setObjectName("lbGeneralOptionsNote");
    generalNote_->setWordWrap(true);
    generalNote_->setStyleSheet(StatusStyle(StatusKind::Muted, palette()));
    generalNote_->hide();
    grid->addWidget(general_, 1, 0, 1, 2);
    // Adding the note to the outer grid makes it a child of values() instead of the group it was
    // created in. It therefore stays enabled and readable when readGeneralOptions disables the
    // group, which is just when the note is shown.
    grid->addWidget(generalNote_, 2, 0, 1, 2);
    // The activated signal comes from a user's choice only, not from setCurrentIndex, so filling
    // the boxes in readGeneralOptions does not count as an edit.
    for (QComboBox* box : {cbScreen_, cbUnits_})
        connect(box, &QComboBox::activated, this, [this] { optionsEdited_ = true; });
    resultLabel()->setObjectName("lbAutoStartResult");

    help_ = new QLabel(this);
    help_->setObjectName("HTMLStaticText4");
    help_->setWordWrap(true);
    help_->setTextFormat(Qt::RichText);
    body()->addWidget(help_);
    connect(help_, &QLabel::linkActivated, this, &BootPage::showHelp);
    showHelp({});
    // The mode boxes were set to -1 before their signals were connected, so no signal has set the
    // groups yet. This call disables the groups of all the modes until a mode is known.
    for (int ch = 0; ch < 2; ++ch)
        cbStartModeChange(ch);
}

void BootPage::buildChannel(int ch, QWidget* parent) {
    Channel& c = channels_[ch];
    const QString channel = QString("Channel #%1 ").arg(ch + 1);
    auto* layout = new QVBoxLayout(parent);
    auto* modeRow = new QFormLayout;
    c.mode = new QComboBox(parent);
    c.mode->setObjectName(QString("cbStartMode%1").arg(ch));
    c.mode->addItems({"Idle", "Run program", "T-Regulation", "PID", "Constant voltage"});
    // Adding items to an empty combo box selects the first one, which would show an unread channel
    // as Idle. With -1 the box stays blank and fieldsOf reports the mode as not read. The order of
    // the items above is fixed, since their indexes are compared with the protocol's mode
    // constants.
    c.mode->setCurrentIndex(-1);
    modeRow->addRow("Mode:", c.mode);
    layout->addLayout(modeRow);

    c.program = new QGroupBox(" Programm ", parent);
    c.program->setObjectName(QString("grpProgramm%1").arg(ch));
    auto* programForm = new QFormLayout(c.program);
    c.programNumber = AddField(BindChannelSetting(
        c.program, "autostart", "program", QString("spinProg%1").arg(ch), channel + "program"));
    c.delay = AddField(BindChannelSetting(c.program, "autostart", "delay",
                                          QString("spinDelay%1").arg(ch), channel + "delay"));
    auto* show = new QPushButton("Show prog", c.program);
    show->setObjectName(QString("btShowProg%1").arg(ch));
    programForm->addRow("Start with \nprogram #", c.programNumber);
    programForm->addRow("Delay before \n    start (sec):", c.delay);
    programForm->addRow(show);
    connect(show, &QPushButton::clicked, this, [this, ch] {
        // The field is looked up at the click, so the number typed last counts, written or not. A
        // field without a value opens program 0, and a fraction is cut off.
        const std::optional<double> program = channels_[ch].programNumber->Value();
        ShowProgramPage(window(), program ? int(*program) : 0);
    });

    // The value and label parameters are references to the channel's pointers, so the helper fills
    // the members of Channel directly. Both temperature groups bind to the same setting, "tset",
    // but keep separate fields, so a temperature typed for one mode does not turn up in the other.
    auto temperatureGroup = [&](const QString& title, const QString& group, const QString& field,
                                const QString& name, NumberField*& value, QLabel*& label) {
        auto* box = new QGroupBox(title, parent);
        box->setObjectName(group);
        auto* form = new QFormLayout(box);
        value = AddField(BindChannelSetting(box, "autostart", "tset", field, channel + name, {},
                                            UnitPlace::InLabel));
        label = new QLabel("T [K]:", box);
        form->addRow(label, value);
        return box;
    };
    c.tRegulation = temperatureGroup(" T-Regulation ", QString("grpTReg%1").arg(ch),
                                     QString("spinTReg%1").arg(ch), "T-Regulation temperature",
                                     c.tRegulationValue, c.tRegulationLabel);
    c.pid =
        temperatureGroup(" PID Regulation ", QString("grpPID%1").arg(ch),
                         QString("spinPID%1").arg(ch), "PID temperature", c.pidValue, c.pidLabel);
    c.voltage = new QGroupBox("Constant Voltage", parent);
    c.voltage->setObjectName(QString("grpVoltage%1").arg(ch));
    auto* voltageForm = new QFormLayout(c.voltage);
    c.volts = AddField(BindChannelSetting(c.voltage, "autostart", "volts",
                                          QString("spinVoltage%1").arg(ch), channel + "voltage", {},
                                          UnitPlace::InLabel));
    voltageForm->addRow("U [V]:", c.volts);

    auto* groups = new QGridLayout;
    groups->addWidget(c.program, 0, 0);
    groups->addWidget(c.voltage, 0, 1);
    groups->addWidget(c.tRegulation, 1, 0);
    groups->addWidget(c.pid, 1, 1);
    layout->addLayout(groups);
    // Two signals with different jobs: currentIndexChanged also fires when code sets the mode, so
    // the enabled group follows a read, while activated marks only a user's choice as an unwritten
    // edit.
    connect(c.mode, &QComboBox::currentIndexChanged, this, [this, ch] { cbStartModeChange(ch); });
    connect(c.mode, &QComboBox::activated, this, [this, ch] { channels_[ch].modeEdited = true; });
}

// Enables the group of the selected mode and greys the rest. At index -1 no mode matches and all
// four are grey. It changes no values, so a number typed for one mode is still there after
// switching away and back.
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

// Changes the captions only and converts no numbers. The values are right for the new caption once
// ReadController has filled them again.
void BootPage::ShowUnit() {
    const QString caption = "T" + context().temperatureUnitText() + ":";
    for (Channel& c : channels_) {
        c.tRegulationLabel->setText(caption);
        c.pidLabel->setText(caption);
    }
}

// The flags are cleared by reading: optionsEdited_ in readGeneralOptions and modeEdited in
// showRecord. A channel the controller refused is not read back by Apply, so its edit still counts
// as unwritten.
bool BootPage::OtherEditsUnwritten() const {
    return optionsEdited_ || channels_[0].modeEdited || channels_[1].modeEdited;
}

// The limits are kept after the first good read until readChannel resets them. Both settings must
// be read; if either fails nothing is kept, so the next call asks the controller again. The limits
// come as {minimum, maximum} in kelvin, and the bounds hold them that way whatever unit is
// displayed.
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

bool BootPage::hasGeneralOptions() {
    return settings::HasGeneralOptions(context().device().FirmwareVersion());
}

QString BootPage::readGeneralOptions() {
    optionsEdited_ = false;
    const bool available = hasGeneralOptions();
    general_->setEnabled(available);
    generalNote_->setVisible(!available);
    // Older firmware is not a failure: the note explains it and the empty return keeps it out of
    // the result label.
    if (!available) {
        generalNote_->setText(
            QString("This controller's firmware (%1) has no boot screen or unit option: they "
                    "come with firmware 340.")
                .arg(context().device().FirmwareVersion()));
        cbScreen_->setCurrentIndex(-1);
        cbUnits_->setCurrentIndex(-1);
        return {};
    }
    protocol::TKT7200Adv& device = context().device();
    std::uint8_t options = 0;
    if (!device.ReadGeneralOptions(options)) {
        const QString why = QString::fromStdString(protocol::ExchangeFailureText(device));
        cbScreen_->setCurrentIndex(-1);
        cbUnits_->setCurrentIndex(-1);
        for (QComboBox* box : {cbScreen_, cbUnits_})
            box->setToolTip("Not read: " + why);
        return "The general options could not be read: " + why;
    }
    const int screen = settings::BootScreenOf(options), unit = settings::UnitOf(options);
    // A code beyond the known range leaves its box blank. Apply sends the options only when both
    // boxes have a choice, so an unknown code is not replaced by a guessed one.
    cbScreen_->setCurrentIndex(screen < settings::kBootScreens ? screen : -1);
    cbUnits_->setCurrentIndex(unit < settings::kUnits ? unit : -1);
    for (QComboBox* box : {cbScreen_, cbUnits_})
        box->setToolTip({});
    return {};
}

// Clears the edit mark first, so it is gone after a failed read too. Without a record the mode
// goes to -1 and all five fields show the reason, which leaves no older value that could pass for
// the controller's.
void BootPage::showRecord(int ch, const std::vector<double>* record, const QString& why) {
    Channel& c = channels_[ch];
    c.modeEdited = false;
    NumberField* all[] = {c.programNumber, c.delay, c.tRegulationValue, c.pidValue, c.volts};
    if (!record) {
        c.mode->setCurrentIndex(-1);
        c.mode->setToolTip("Not read: " + why);
        for (NumberField* field : all)
            field->ShowNotRead(why);
        return;
    }
    c.mode->setToolTip({});
    // Every field is blanked first and then only those of the record's mode are filled. After a
    // PID record, for example, pidValue holds the temperature and the other four ask for a value,
    // so a user who switches to constant voltage must type the voltage before it can be sent.
    for (NumberField* field : all)
        field->ShowNotRead(kNoValueForMode);
    settings::AutoStartFields fields;
    const double offset = context().temperatureOffset();
    settings::ShowAutoStartRecord(*record, offset, fields);
    // A mode above the last known one is shown as no selection. The switch then fills nothing, and
    // fieldsOf refuses the channel until the user picks a mode.
    c.mode->setCurrentIndex(fields.mode <= protocol::kModeConstantVoltage ? fields.mode : -1);
    switch (fields.mode) {
    case protocol::kModeProgram:
        c.programNumber->ShowControllerValue(fields.program);
        c.delay->ShowControllerValue(fields.delay);
        break;
    case protocol::kModeTRegulation:
        c.tRegulationValue->ShowControllerValue(fields.tRegulation);
        break;
    case protocol::kModePid:
        c.pidValue->ShowControllerValue(fields.pid);
        break;
    case protocol::kModeConstantVoltage:
        c.volts->ShowControllerValue(fields.volts);
        break;
    default:
        break;
    }
}

// Drops the kept limits so that a refresh sees changed ones. If they cannot be read, the field
// ranges stay as they were and the record is still read; Apply asks for the limits again before it
// sends a temperature or voltage. The ranges are shifted like the values: with an offset of
// -273.15, a limit of 288.15 K becomes 15.
QString BootPage::readChannel(int ch) {
    Channel& c = channels_[ch];
    protocol::TKT7200Adv& device = context().device();
    const double offset = context().temperatureOffset();
    c.bounds.reset();
    if (const auto bounds = boundsOf(ch)) {
        for (NumberField* field : {c.tRegulationValue, c.pidValue})
            field->SetRange(bounds->tminK + offset, bounds->tmaxK + offset);
        c.volts->SetRange(-bounds->vmax, bounds->vmax);
    }
    std::vector<double> record;
    if (!settings::FindChannelSetting("autostart")->get(device, std::uint8_t(ch), record)) {
        const QString why = QString::fromStdString(protocol::ExchangeFailureText(device));
        showRecord(ch, nullptr, why);
        return QString("Channel #%1: the auto-start mode could not be read: %2")
            .arg(ch + 1)
            .arg(why);
    }
    showRecord(ch, &record, {});
    return {};
}

void BootPage::ReadController() {
    QStringList failures;
    const QString options = readGeneralOptions();
    if (!options.isEmpty()) failures << options;
    ShowUnit();
    for (int ch = 0; ch < 2; ++ch) {
        const QString failure = readChannel(ch);
        if (!failure.isEmpty()) failures << failure;
    }
    // Noted only after both channels were filled with this offset. Apply converts back with it,
    // even if the program's unit has changed since.
    shownOffset_ = context().temperatureOffset();
    // A mode box that is set to the index it already had sends no signal, so the groups are
    // brought into line here in any case.
    for (int ch = 0; ch < 2; ++ch)
        cbStartModeChange(ch);
    SetResult(failures.join("\n"));
}

// Asks only the fields of the selected mode and stops at the first without a value, so `why` names
// that one. Idle needs no field and passes with the mode alone. Program number and delay lose any
// fraction, so 2.7 becomes 2.
std::optional<settings::AutoStartFields> BootPage::fieldsOf(int ch, QString& why) const {
    const Channel& c = channels_[ch];
    settings::AutoStartFields fields;
    fields.mode = c.mode->currentIndex();
    const auto take = [&why](const NumberField* field, double& into) {
        const std::optional<double> value = field->Value();
        if (!value) {
            why = field->Problem();
            return false;
        }
        into = *value;
        return true;
    };
    double program = 0, delay = 0;
    switch (fields.mode) {
    case -1:
        why = QString("Channel #%1 mode: not read").arg(ch + 1);
        return std::nullopt;
    case protocol::kModeProgram:
        if (!take(c.programNumber, program) || !take(c.delay, delay)) return std::nullopt;
        fields.program = int(program);
        fields.delay = int(delay);
        break;
    case protocol::kModeTRegulation:
        if (!take(c.tRegulationValue, fields.tRegulation)) return std::nullopt;
        break;
    case protocol::kModePid:
        if (!take(c.pidValue, fields.pid)) return std::nullopt;
        break;
    case protocol::kModeConstantVoltage:
        if (!take(c.volts, fields.volts)) return std::nullopt;
        break;
    default:
        break;
    }
    return fields;
}

// Builds the line from the widgets, not from a record, so it is right only straight after a
// successful readChannel. Otherwise it would describe typed values, and a field without a value
// would appear as 0. For the second channel at 1.5 V it gives "Channel #2 now starts: Constant
// voltage at 1.50 V."
QString BootPage::holdsText(int ch) {
    const Channel& c = channels_[ch];
    const auto number = [](const NumberField* field, int decimals) {
        return QString::fromStdString(common::FormatFixed(field->Value().value_or(0), decimals));
    };
    const QString unit = QString::fromStdString(common::UnitSymbol(context().temperatureOffset()));
    QString what = c.mode->currentText();
    switch (c.mode->currentIndex()) {
    case protocol::kModeProgram:
        what += " " + number(c.programNumber, 0) + " after " + number(c.delay, 0) + " s";
        break;
    case protocol::kModeTRegulation:
        what += " at " + number(c.tRegulationValue, 2) + " " + unit;
        break;
    case protocol::kModePid:
        what += " at " + number(c.pidValue, 2) + " " + unit;
        break;
    case protocol::kModeConstantVoltage:
        what += " at " + number(c.volts, 2) + " V";
        break;
    default:
        break;
    }
    return QString("Channel #%1 now starts: %2.").arg(ch + 1).arg(what);
}

// Checks both channels before the first write, so a value out of bounds in channel 2 also stops
// channel 1. A channel with a missing value is merely left out and named in the result, while the
// other one and the general options can still go.
void BootPage::Apply() {
    // The fields are in the unit they are shown in, whatever unit is chosen below.
    const double offset = shownOffset_;
    // An element left empty means that the channel is not sent; the test for "Nothing was sent"
    // relies on it.
    settings::ChannelPairValues records;
    QStringList lines;
    for (int ch = 0; ch < 2; ++ch) {
        QString why;
        const std::optional<settings::AutoStartFields> fields = fieldsOf(ch, why);
        if (!fields) {
            lines << QString("Channel #%1: not sent: %2").arg(ch + 1).arg(why);
            continue;
        }
        const int mode = fields->mode;
        // Idle and program starts carry no temperature or voltage to compare, so they can be
        // written even when the limits cannot be read.
        if (mode != protocol::kModeIdle && mode != protocol::kModeProgram) {
            const auto bounds = boundsOf(ch);
            if (!bounds) {
                QMessageBox::critical(window().Window(), "Input ERROR!",
                                      "The limits of the channel could not be read from the "
                                      "device.");
                return;
            }
            const std::string refusal = settings::CheckAutoStartFields(*fields, *bounds, offset);
            if (!refusal.empty()) {
                QMessageBox::critical(window().Window(), "Input ERROR!",
                                      QString("Channel #%1: ").arg(ch + 1) +
                                          QString::fromStdString(refusal));
                return;
            }
        }
        records[ch] = settings::AutoStartRecord(*fields, offset);
    }
    // Screen and unit share one byte, so both must be known: sending one alone would overwrite the
    // other.
    const bool sendOptions =
        hasGeneralOptions() && cbScreen_->currentIndex() >= 0 && cbUnits_->currentIndex() >= 0;
    if (hasGeneralOptions() && !sendOptions)
        lines << "General options: not sent: they were not read";
    if (records[0].empty() && records[1].empty() && !sendOptions) {
        SetResult("Nothing was sent.\n" + lines.join("\n"));
        return;
    }

    protocol::TKT7200Adv& device = context().device();
    // Set only after a successful write, and used at the very end. Until then the channels are
    // read back and described in the unit the program already uses.
    std::optional<double> unitOffset;
    if (sendOptions) {
        const std::uint8_t options =
            settings::GeneralOptionsByte(cbScreen_->currentIndex(), cbUnits_->currentIndex());
        if (device.WriteGeneralOptions(options)) {
            // The unit the controller answers with is the one in force.
            unitOffset = common::OffsetOfUnitCode(device.UnitCodeHigh());
        } else {
            lines << "The general options were not written: " +
                         QString::fromStdString(protocol::ExchangeFailureText(device));
        }
    }
    const settings::ChannelPairOutcome written =
        settings::WriteChannelPair(device, "autostart", records);
    // What the controller holds now, read back; a channel refused keeps what was typed.
    for (int ch = 0; ch < 2; ++ch) {
        // The reason for leaving this channel out is already in the lines from the checking loop.
        if (!written.sent[ch]) continue;
        if (!written.ok[ch]) {
            lines << QString::fromStdString(written.why[ch]);
            continue;
        }
        const QString failure = readChannel(ch);
        lines << (failure.isEmpty() ? holdsText(ch) : failure);
        cbStartModeChange(ch);
    }
    // Also runs after a refused write, so the boxes return to what the controller holds instead of
    // showing a choice it did not take.
    if (sendOptions) {
        const QString failure = readGeneralOptions();
        if (!failure.isEmpty()) lines << failure;
    }
    // The unit last, as it reads the page again in the unit now in force.
    if (unitOffset && *unitOffset != context().temperatureOffset())
        context().setTemperatureOffset(*unitOffset);
    // Must follow the change of unit: reading the page again ends in ReadController's own
    // SetResult, which would replace this summary.
    SetResult(lines.join("\n"));
}

namespace {

// The page is created by the function given here, not at program start. The null last entry means
// this page supplies no callback of the kind the communication page registers.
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
