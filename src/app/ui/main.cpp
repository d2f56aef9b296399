// kt7200-ostra: the desktop program. `--simulate [options]` runs a virtual controller in
// the program whose two ports appear in the port list like a two-channel converter.

#include "app/app_settings.h"
#include "app/install_check.h"
#include "app/ui/app_context.h"
#include "app/ui/main_window.h"
#include "sim/sim_arguments.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include <iostream>

namespace {

// Deals with an installation the updater left unfinished. The installer is never started
// from here: it is shown to the user, who can check it and run it.
void finishOrDropInstallation(const kt::app::InstallCheck& check) {
    using Action = kt::app::InstallCheck::Action;
    if (check.action == Action::RemoveUpdateFolder) {
        kt::app::RemoveUpdateFolder(check.updateFolder);
    } else if (check.action == Action::AskToContinue) {
        const auto answer = QMessageBox::question(nullptr, "Confirmation",
                                                  kt::app::kContinueInstallQuestion);
        if (answer == QMessageBox::Yes)
            QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(check.updateFolder)));
        else
            kt::app::RemoveUpdateFolder(check.updateFolder);
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("KT7200 Ostra");
    QApplication::setApplicationVersion(KT_VERSION);

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    const bool simulate = !args.empty() && args.front() == "--simulate";
    kt::sim::SimArguments simulation;
    if (simulate) {
        std::string error;
        if (!kt::sim::ParseSimArguments({args.begin() + 1, args.end()}, simulation, error)) {
            std::cerr << "kt7200-ostra: " << error << "\n" << kt::sim::kSimUsage;
            return 2;
        }
    } else if (!args.empty()) {
        std::cerr << "usage: kt7200-ostra [--simulate [virtual controller options]]\n";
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
    const std::string programFolder = QApplication::applicationDirPath().toStdString() + "/";
    kt::ui::AppContext context(dataFolder, programFolder, kt::serial::SystemPortEnumerator());
    context.catalogue().Load(context.catalogueFile());
    if (simulate)
        context.startSimulator(std::make_unique<kt::sim::SimServer>(simulation.options, simulation.faults));

    if (!QFileInfo::exists(QString::fromStdString(context.helpFile())))
        QMessageBox::information(nullptr, "KT7200 Ostra",
                                 "Help file not found\n" + QString::fromStdString(context.helpFile()));
    kt::ui::TfrmMainOstra window(context);
    window.show();
    return application.exec();
}
