#pragma once
// What the main window owns and every page shares: the controller object, the command
// catalogue, the connection model, the settings, the display unit and the status record,
// and the signals by which pages hear of connections and unit changes.

#include "app/app_settings.h"
#include "common/ini_file.h"
#include "common/settings_store.h"
#include "connection/connection_model.h"
#include "journal/journal_recorder.h"
#include "protocol/kt7200_adv.h"
#include "protocol/manual_reset_event.h"
#include "protocol/telemetry_output.h"
#include "settings/main_window_status.h"
#include "terminal/command_catalogue.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QUrl;

namespace kt::sim {
class SimServer;
}

namespace kt::ui {

class AppContext : public QObject {
    Q_OBJECT
public:
    // `dataFolder` holds the settings files; `programFolder` is the program's own folder,
    // beside which (or in whose installed data folder) the catalogue and the help lie.
    AppContext(std::string dataFolder, std::string programFolder,
               std::unique_ptr<serial::PortEnumerator> enumerator);
    ~AppContext() override;

    const std::string& dataFolder() const { return dataFolder_; }
    const std::string& programFolder() const { return programFolder_; }
    std::string settingsPath() const;
    std::string helpFile() const;
    std::string catalogueFile() const;

    protocol::TKT7200Adv& device() { return device_; }
    terminal::TCommands& catalogue() { return catalogue_; }
    connection::ConnectionModel& connection() { return connection_; }
    app::AppSettings& settings() { return settings_; }
    common::IniFile& settingsFile() { return settingsFile_; }
    settings::MainWindowStatus& status() { return status_; }
    protocol::ManualResetEvent& telemetryReady() { return telemetryReady_; }
    // The controller's telemetry output as the monitor and the PID page share it.
    protocol::TelemetryOutputShare& telemetryOutput() { return telemetryOutput_; }

    // Offset from kelvin to the display unit: 0 or -273.15.
    double temperatureOffset() const { return temperatureOffset_; }
    QString temperatureUnitText() const;
    void setTemperatureOffset(double offset);

    // Starts recording every controller's writes in the journal of the data folder. A store
    // that cannot be used leaves the program working without a journal: `journalOff` says
    // why, once, and so does the diagnostic log.
    void startJournal();
    // The recording journal; null when none records.
    journal::Recorder* journal() { return journal_.get(); }

    bool connected() const { return connected_; }
    void setConnected(bool connected);

    // Runs a virtual controller in this process; its ports join every port scan. One that
    // ran before goes away as an unplugged controller does: its ports hang up.
    void startSimulator(std::unique_ptr<sim::SimServer> simulator);

    // Pages holding work not yet written to the controller ask before the connection or the
    // program closes: a guard returns false to keep them open.
    void addCloseGuard(std::function<bool()> mayClose) {
        closeGuards_.push_back(std::move(mayClose));
    }
    bool mayClose() const;

    // Appends a line to the terminal's log.
    void appendTerminal(const QString& line) { emit terminalLine(line); }

    // Hands a file to the desktop's default program; false when no program took it.
    bool openOnDesktop(const QUrl& url) const;
    // Replaces the desktop, so that tests start no outside program.
    void setDesktop(std::function<bool(const QUrl&)> open) { desktop_ = std::move(open); }

signals:
    // The ports are about to close (Close, exit, a port that hung up): whatever talks to the
    // controller on its own winds down now, while they are still open.
    void connectionClosing();
    void connectionChanged(bool connected);
    // A port of the connection hung up while a modal dialog was open. A dialog that talks to
    // the controller stops its work and closes without a message of its own; the connection
    // then closes and "Connection lost" (`message`) is shown once no dialog is left.
    void connectionLost(const QString& message);
    void temperatureUnitChanged(double previousOffset, double offset);
    void terminalLine(const QString& line);
    void terminalCleared();
    void pageRequested(const QString& pageName);
    // The current port row changed; `shown` tells whether the working line settings and
    // time-outs now belong to it.
    void lineSettingsChanged(bool shown);
    // The controller's address or extended address changed.
    void addressChanged();
    // "Advanced Parameters" was ticked or cleared: more detail in the port list too.
    void advancedParametersShown(bool shown);
    // A baud rate was chosen for the port (item index of the baud-rate lists).
    void baudRateChosen(int index);
    // Help is asked for at a topic of the help file ("monitor"); empty: no topic.
    void helpRequested(const QString& topic);
    // The journal records nothing more, for the reason given.
    void journalOff(const QString& reason);

private:
    std::string dataFolder_;
    std::string programFolder_;
    std::unique_ptr<serial::PortEnumerator> enumerator_;
    protocol::TKT7200Adv device_;
    // Outlives the connection, whose attachments hand it what they see.
    std::unique_ptr<journal::Recorder> journal_;
    terminal::TCommands catalogue_;
    common::IniSettingsStore portStore_;
    connection::ConnectionModel connection_;
    app::AppSettings settings_;
    common::IniFile settingsFile_;
    settings::MainWindowStatus status_;
    protocol::ManualResetEvent telemetryReady_;
    protocol::TelemetryOutputShare telemetryOutput_{device_};
    double temperatureOffset_ = 0;
    bool connected_ = false;
    std::unique_ptr<sim::SimServer> simulator_;
    std::function<bool(const QUrl&)> desktop_;
    std::vector<std::function<bool()>> closeGuards_;
};

} // namespace kt::ui
