/*
 * Ties together the objects the pages share: it connects the device to the telemetry event, the
 * journal to the connection, and a simulator's ports to the port scan. Changes of unit and
 * connection are stored first and then signalled, so a directly connected slot already reads the
 * new state.
 */
#include "app/ui/app_context.h"

#include "common/program_data.h"
#include "common/temperature_unit.h"
#include "diagnostics/logger.h"
#include "serial/virtual_ports.h"
#include "sim/sim_server.h"

#include <QDesktopServices>
#include <QUrl>

namespace kt::ui {

// Members are built in the order of their declaration, so the device, port store and enumerator
// must stay declared ahead of the connection that is given them.
AppContext::AppContext(std::string dataFolder, std::string programFolder,
                       std::unique_ptr<serial::PortEnumerator> enumerator)
    : dataFolder_(std::move(dataFolder)), programFolder_(std::move(programFolder)),
      enumerator_(std::move(enumerator)), portStore_(dataFolder_ + "KT7200-Config.ini"),
      connection_(device_, portStore_, *enumerator_) {
    device_.SetTelemetryReadyEvent(&telemetryReady_);
}

AppContext::~AppContext() {
    device_.CloseAllPorts();
    // The event is declared after the device and so destroyed before it; the device must not keep
    // the pointer.
    device_.SetTelemetryReadyEvent(nullptr);
}

void AppContext::startJournal() {
    // The queued call brings the signal to this object's thread, and even a failure to open is
    // signalled only once the event loop runs.
    const auto say = [this](const std::string& reason) {
        diagnostics::Log(diagnostics::LogLevel::Warning, reason);
        // The recorder gives its messages on its own thread.
        QMetaObject::invokeMethod(
            this, [this, text = QString::fromStdString(reason)] { emit journalOff(text); },
            Qt::QueuedConnection);
    };
    std::string error;
    journal_ = journal::OpenJournal(dataFolder_, error, say);
    if (!journal_) say(error);
    connection_.RecordJournal(journal_.get());
}

std::string AppContext::settingsPath() const {
    return dataFolder_ + app::kSettingsFileName;
}

std::string AppContext::helpFile() const {
    return common::ProgramDataPath(programFolder_, "help.html").string();
}

std::string AppContext::catalogueFile() const {
    return common::ProgramDataPath(programFolder_, "CmdFormat.ini").string();
}

QString AppContext::temperatureUnitText() const {
    return QString::fromStdString(common::BracketedUnit(temperatureOffset_));
}

void AppContext::setTemperatureOffset(double offset) {
    // Slots get the old offset too, so they can shift shown values: from 0 to -273.15, 300 becomes
    // 26.85.
    const double previous = temperatureOffset_;
    temperatureOffset_ = offset;
    emit temperatureUnitChanged(previous, offset);
}

void AppContext::setConnected(bool connected) {
    connected_ = connected;
    emit connectionChanged(connected);
}

void AppContext::startSimulator(std::unique_ptr<sim::SimServer> simulator) {
    // Assigning destroys a simulator that ran before, ahead of the new one's ports being listed.
    simulator_ = std::move(simulator);
    connection_.setExtraPorts(serial::VirtualControllerPorts(
        simulator_->commandPortPath(), simulator_->freeRunPortPath(), "virtual/in-process"));
}

bool AppContext::openOnDesktop(const QUrl& url) const {
    return desktop_ ? desktop_(url) : QDesktopServices::openUrl(url);
}

bool AppContext::mayClose() const {
    // Guards are asked in the order added, and the first refusal stops the round; with no guards
    // closing is allowed.
    for (const auto& guard : closeGuards_)
        if (!guard()) return false;
    return true;
}

} // namespace kt::ui
