// kt7200-ostra: the desktop program. `--simulate [options]` runs a virtual controller in
// the program whose two ports appear in the port list like a two-channel converter.

#include "about/build_stamp.h"
#include "about/ui/about_box.h"
#include "app/app_settings.h"
#include "app/install_check.h"
#include "app/ui/app_context.h"
#include "app/ui/ask_user.h"
#include "app/ui/main_window.h"
#include "diagnostics/diagnostic_log.h"
#include "diagnostics/fatal_signal.h"
#include "diagnostics/ui/error_handler.h"
#include "serial/virtual_ports.h"
#include "sim/sim_arguments.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include <iostream>
#include <optional>
#include <string_view>

namespace {

// Deals with an installation the updater left unfinished. The installer is never started
// from here: it is shown to the user, who can check it and run it.
void finishOrDropInstallation(const kt::app::InstallCheck& check) {
    using Action = kt::app::InstallCheck::Action;
    if (check.action == Action::RemoveUpdateFolder) {
        kt::app::RemoveUpdateFolder(check.updateFolder);
    } else if (check.action == Action::AskToContinue) {
        const auto answer =
            kt::ui::AskUser({nullptr, "Confirmation", kt::app::kContinueInstallQuestion});
        if (answer == QMessageBox::Yes)
            QDesktopServices::openUrl(
                QUrl::fromLocalFile(QString::fromStdString(check.updateFolder)));
        else
            kt::app::RemoveUpdateFolder(check.updateFolder);
    }
}

// "CodeSite.Enabled" sends the diagnostic messages to a file in the data folder from the
// start, the port scan of the first window included.
void startDiagnosticLogWhenEnabled(const std::string& dataFolder) {
    kt::common::IniFile ini;
    std::string error;
    const std::string settingsPath = dataFolder + kt::app::kSettingsFileName;
    ini.Load(settingsPath, error);
    if (!kt::app::AppSettings::Read(ini, dataFolder).diagnosticLogEnabled) return;
    if (kt::diagnostics::StartDiagnosticLog(dataFolder + kt::diagnostics::kDiagnosticLogName))
        kt::diagnostics::Log(kt::diagnostics::LogLevel::Info, "settings file " + settingsPath);
}

// The version a crash report names: the release and, in a build from a git tree, the commit.
std::string buildVersionText() {
    const kt::about::BuildStamp stamp = kt::about::TheBuildStamp();
    if (stamp.gitDescription.empty()) return stamp.version;
    return stamp.version + " (" + stamp.gitDescription + ")";
}

} // namespace

int main(int argc, char** argv) {
    // Answered before the application starts, so that it needs no display.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << "kt7200-ostra " << KT_VERSION << "\n";
        return 0;
    }
    kt::ui::OstraApplication application(argc, argv);
    QApplication::setApplicationName("KT7200 Ostra");
    QApplication::setApplicationVersion(KT_VERSION);

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    const bool simulate = !args.empty() && args.front() == "--simulate";
    kt::sim::SimArguments simulation;
    if (simulate) {
        std::string error;
        if (!kt::sim::ParseSimArguments({args.begin() + 1, args.end()}, simulation, error)) {
            std::cerr << "kt7200-ostra: " << error << "\n" << kt::sim::kSimUsage;
            return 2;
        }
    } else if (!args.empty()) {
        std::cerr << "usage: kt7200-ostra [--version | --simulate [virtual controller options]]\n";
        return 2;
    }

    const kt::app::InstallCheck check = kt::app::CheckUnfinishedInstallation(
        kt::app::AppDataFolder(kt::app::kDefaultCompanyName), KT_VERSION);
    finishOrDropInstallation(check);

    const std::string dataFolder = kt::app::AppDataFolder(check.companyName);
    std::string error;
    if (!kt::app::PrepareDataFolder(dataFolder, error)) {
        QMessageBox::critical(nullptr, "KT7200 Ostra", QString::fromStdString(error));
        return 1;
    }
    const std::string versionText = buildVersionText();
    kt::ui::ErrorHandler errorHandler(application, dataFolder, {versionText});
    const std::optional<std::string> crashReport =
        kt::diagnostics::TakeCrashMarker(errorHandler.logPath());
    kt::diagnostics::InstallFatalSignalHandler(errorHandler.logPath(), versionText);
    startDiagnosticLogWhenEnabled(dataFolder);
    const std::string programFolder = QApplication::applicationDirPath().toStdString() + "/";
    // Virtual controllers started with kt7200-sim join the list as the system's ports do.
    kt::ui::AppContext context(
        dataFolder, programFolder,
        kt::serial::WithRunningVirtualControllers(kt::serial::SystemPortEnumerator()));
    context.catalogue().Load(context.catalogueFile());
    context.startJournal();
    if (simulate)
        context.startSimulator(std::make_unique<kt::sim::SimServer>(
            simulation.options, simulation.faults, simulation.bus));

    if (!QFileInfo::exists(QString::fromStdString(context.helpFile())))
        QMessageBox::information(nullptr, "KT7200 Ostra",
                                 "Help file not found\n" +
                                     QString::fromStdString(context.helpFile()));
    kt::ui::MainWindow window(context);
    // Names the main window with the version and looks for an update in the background.
    kt::ui::TAboutBox::Instance(context, &window)->StartUpdateCheck();
    window.show();
    if (crashReport)
        QMessageBox::information(
            &window, "KT7200 Ostra",
            "KT7200 Ostra ended with a fatal error last time. A report was written to\n" +
                QString::fromStdString(*crashReport) +
                "\n\nHelp → Open data folder shows it with the other logs.");
    return application.exec();
}
