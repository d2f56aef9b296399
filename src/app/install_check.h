#pragma once
// An installation that the update mechanism left unfinished: what to do about it at
// start-up.

#include <string>

namespace kt::app {

struct InstallCheck {
    enum class Action {
        Nothing,            // no log, or the log names this program's own version
        RemoveUpdateFolder, // the installation completed: the downloads can go
        AskToContinue,      // "Found not complete the installation. ..." with `installer`
    };
    Action action = Action::Nothing;
    std::string companyName;   // from the log's "Company", else the default
    std::string updateFolder;  // <data folder>/update/
    std::string installer;     // the installer the log names, inside the update folder
};

constexpr const char* kContinueInstallQuestion =
    "Found not complete the installation. \nTo continue the installation?";

// Reads <default data folder>/update/install.log; the folder is that of the default
// company, since the log itself may name another.
InstallCheck CheckUnfinishedInstallation(const std::string& defaultDataFolder,
                                         const std::string& programVersion);

// Deletes the update folder and everything in it; false when it could not be removed.
bool RemoveUpdateFolder(const std::string& updateFolder);

} // namespace kt::app
