/*
 * Builds the popup menu of regulation commands for one channel and carries out the command picked.
 * Opening the menu stores the channel and refreshes the items that depend on the device; the
 * handlers run later and address that stored channel, so Prepare has to come before them. A
 * command that needs a value asks for it, has the settings helpers check it against limits read
 * from the device, and writes only an accepted value. Cancelling or a refused value ends the
 * command with nothing sent.
 */
#include "monitor/ui/run_menu.h"

#include "app/ui/app_context.h"
#include "common/number_format.h"
#include "settings/run_control.h"

#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>

namespace kt::ui {
namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

QString fixed(double value) {
    return text(common::FormatFixed(value, 2));
}

} // namespace

MonitorRunMenu::MonitorRunMenu(AppContext& context, QWidget* parent)
    : QObject(parent), context_(context), parent_(parent) {
    menu_ = new QMenu(parent);
    menu_->setObjectName("MnuPopup");
    // Gives each item its object name and ties it to a method of this class; the action is
    // returned for the two items that Prepare changes later.
    auto add = [this](QMenu* menu, const char* name, const QString& caption, auto handler) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    add(menu_, "miStopRegulation", "Stop regulation", &MonitorRunMenu::stopRegulation);
    add(menu_, "miProgram", "Program", &MonitorRunMenu::startProgram);
    QMenu* tRegulation = menu_->addMenu("T-regulation");
    tRegulation->menuAction()->setObjectName("miTRegulation");
    add(tRegulation, "miStartTRegulation", "Start T-regulation", &MonitorRunMenu::startTRegulation);
    voltage_ =
        add(tRegulation, "Voltage1", "Voltage = ", &MonitorRunMenu::changeTRegulationVoltage);
    QMenu* pid = menu_->addMenu("Temperature maintenance (PID)");
    pid->menuAction()->setObjectName("miPid");
    add(pid, "miStartPid", "Start PID", &MonitorRunMenu::startPid);
    setpointOnly_ =
        add(pid, "miSetpointOnly", "Only setpoint change", &MonitorRunMenu::changeSetpointOnly);
    add(menu_, "miConstantVoltage", "Constant voltage", &MonitorRunMenu::startConstantVoltage);
}

// If the voltage cannot be read, the last known one stays in the caption and becomes the initial
// text of the voltage question. The setpoint-only item depends on the firmware of the device
// connected now, so it is decided at every opening and not once in the constructor.
void MonitorRunMenu::Prepare(int channel) {
    channel_ = channel;
    float volts = tRegulationVoltage_;
    if (context_.device().ReadTRegulationVoltage(std::uint8_t(channel), volts))
        tRegulationVoltage_ = volts;
    voltage_->setText(text(settings::TRegulationVoltageCaption(tRegulationVoltage_)));
    setpointOnly_->setEnabled(settings::CanChangeSetpointOnly(context_.device().FirmwareVersion()));
}

void MonitorRunMenu::PopUp(int channel, QWidget* button) {
    Prepare(channel);
    // The point (0, height) is the button's lower left corner, so the menu drops down below it.
    // popup returns at once, and the handlers run after this method has ended.
    menu_->popup(button->mapToGlobal(QPoint(0, button->height())));
}

// Keeps Cancel apart from an empty answer: Cancel gives no value, while OK on an empty field gives
// an empty string that still goes to the caller's check.
std::optional<QString> MonitorRunMenu::ask(const QString& title, const QString& prompt,
                                           const QString& initial) {
    bool ok = false;
    const QString typed =
        QInputDialog::getText(parent_, title, prompt, QLineEdit::Normal, initial, &ok);
    if (!ok) return std::nullopt;
    return typed;
}

void MonitorRunMenu::refuse(const std::string& message) {
    QMessageBox box(QMessageBox::Critical, "Input ERROR!", text(message), QMessageBox::Ok, parent_);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

// Supplies the initial text for the setpoint question. The device's last setpoint is loaded first,
// so it is the answer if the read leaves tset untouched; the other values are needed only to make
// the call.
float MonitorRunMenu::readSetpoint() {
    const std::uint8_t ch = std::uint8_t(channel_);
    float tset = context_.device().LastSetpoint(ch), dtset = 0;
    std::uint8_t d1 = 0, d2 = 0;
    context_.device().ReadSetpoint(ch, tset, dtset, d1, d2);
    return tset;
}

// The common path of the commands that change the mode. The signal follows the call whatever its
// outcome, so a listener learns that a command was issued, not that the device accepted it.
void MonitorRunMenu::sendMode(std::uint8_t mode, float value, const QString& caption) {
    context_.device().SetRegulationMode(std::uint8_t(channel_), mode, value,
                                        settings::kRunAttempts);
    emit modeSent(caption);
}

void MonitorRunMenu::stopRegulation() {
    sendMode(protocol::kModeIdle, 0, "Stop regulation");
}

void MonitorRunMenu::startProgram() {
    const auto typed = ask("Start program", "Input number (0-15):", "0");
    if (!typed) return;
    const settings::RunInput input = settings::CheckProgramNumber(typed->toStdString());
    // Tests whether a number was accepted, not whether it is nonzero, so program 0 passes. The
    // number travels in the command's float value: "7" is sent as 7.0.
    if (!input.value) return refuse(input.message);
    sendMode(protocol::kModeProgram, float(*input.value), "Program");
}

// The device's setpoint is shown with the display offset added: with an offset of 273.15, a
// setpoint of 25 appears as 298.15. The same offset goes to the check together with the typed
// text, and the checked value is returned for sending without further conversion.
std::optional<float> MonitorRunMenu::askSetpoint(const QString& title) {
    const double offset = context_.temperatureOffset();
    const auto typed =
        ask(title, text(settings::SetpointPrompt(offset)), fixed(readSetpoint() + offset));
    if (!typed) return std::nullopt;
    float tmin = 0, tmax = 0;
    std::uint8_t time = 0;
    // Limits are read afresh for every setpoint. Without them the typed value cannot be checked,
    // so the command ends here instead of sending it unchecked.
    if (!context_.device().ReadTemperatureLimits(std::uint8_t(channel_), tmin, tmax, time)) {
        refuse("The temperature limits could not be read from the device.");
        return std::nullopt;
    }
    const settings::RunInput input =
        settings::CheckSetpoint(typed->toStdString(), tmin, tmax, offset);
    if (!input.value) {
        refuse(input.message);
        return std::nullopt;
    }
    return float(*input.value);
}

// The maximum is read before the question, unlike the setpoint limits, because the prompt itself
// states it. The caller passes the prompt function, which lets both voltage commands share the
// reading and the check.
std::optional<float> MonitorRunMenu::askVoltage(const QString& title, std::string (*prompt)(float),
                                                const QString& initial) {
    float a = 0, b = 0, vmax = 0;
    if (!context_.device().ReadDacParameters(std::uint8_t(channel_), a, b, vmax)) {
        refuse("The TEC maximal voltage could not be read from the device.");
        return std::nullopt;
    }
    const auto typed = ask(title, text(prompt(vmax)), initial);
    if (!typed) return std::nullopt;
    const settings::RunInput input = settings::CheckVoltage(typed->toStdString(), vmax);
    if (!input.value) {
        refuse(input.message);
        return std::nullopt;
    }
    return float(*input.value);
}

void MonitorRunMenu::startTRegulation() {
    if (const auto setpoint = askSetpoint("Start T-regulation"))
        sendMode(protocol::kModeTRegulation, *setpoint, "Start T-regulation");
}

// Writes a parameter and leaves the regulation mode alone, so modeSent is not emitted. The stored
// voltage is not changed here either; the next Prepare reads it back from the device. The value is
// adapted to the firmware version just before it is written.
void MonitorRunMenu::changeTRegulationVoltage() {
    const auto volts = askVoltage("Voltage T-regulation", settings::TRegulationVoltagePrompt,
                                  fixed(tRegulationVoltage_));
    if (!volts) return;
    context_.device().WriteTRegulationVoltage(
        std::uint8_t(channel_),
        settings::TRegulationVoltageToSend(*volts, context_.device().FirmwareVersion()));
}

void MonitorRunMenu::startPid() {
    if (const auto setpoint = askSetpoint("Start Temperature maintenance (PID)"))
        sendMode(protocol::kModePid, *setpoint, "Start PID");
}

// Asks and checks exactly as Start PID does, but writes the setpoint alone, without a mode command
// or modeSent.
void MonitorRunMenu::changeSetpointOnly() {
    const auto setpoint = askSetpoint("Change Temperature setpoint (PID)");
    if (!setpoint) return;
    float tset = *setpoint, dtset = 0;
    std::uint8_t d1 = 0, d2 = 0;
    context_.device().WriteSetpoint(std::uint8_t(channel_), tset, dtset, d1, d2);
}

// The question starts from a fixed 1.00, not from a value read from the device, and the answer is
// still checked against the channel's maximum.
void MonitorRunMenu::startConstantVoltage() {
    if (const auto volts =
            askVoltage("Start Constant voltage", settings::ConstantVoltagePrompt, "1.00"))
        sendMode(protocol::kModeConstantVoltage, *volts, "Constant voltage");
}

} // namespace kt::ui
