/*
 * Reads the update folder's install.log at start-up and decides whether to leave the folder,
 * delete it or offer to go on with the installer. The tests run in order, and the first that
 * applies settles the action. The data folder must end with a separator, since the paths are
 * joined as plain text.
 */
#include "app/install_check.h"

#include "app/app_settings.h"
#include "common/ini_file.h"

#include <filesystem>

namespace kt::app {

InstallCheck CheckUnfinishedInstallation(const std::string& defaultDataFolder,
                                         const std::string& programVersion) {
    namespace fs = std::filesystem;
    InstallCheck check;
    check.companyName = kDefaultCompanyName;
    check.updateFolder = defaultDataFolder + "update/";
    common::IniFile log;
    std::string error;
    if (!log.Load(check.updateFolder + "install.log", error)) return check;

    check.companyName = log.Value("Ver", "Company").value_or(kDefaultCompanyName);
    if (log.Value("Ver", "State").value_or("") == "Ok") {
        check.action = InstallCheck::Action::RemoveUpdateFolder;
        return check;
    }
    // A log without a version does not match a program version that has one, so it goes on to the
    // file name.
    if (log.Value("Ver", "Version").value_or("") == programVersion) return check;
    // Only a plain file name inside the update folder: the log must not send the program
    // to run something elsewhere.
    const std::string file = log.Value("Ver", "File").value_or("");
    if (file.empty() || fs::path(file).filename().string() != file) {
        check.action = InstallCheck::Action::RemoveUpdateFolder;
        return check;
    }
    check.action = InstallCheck::Action::AskToContinue;
    check.installer = check.updateFolder + file;
    return check;
}

bool RemoveUpdateFolder(const std::string& updateFolder) {
    std::error_code error;
    // With an error code the call reports failure instead of throwing; a folder that does not
    // exist is no error, so the result is true.
    std::filesystem::remove_all(updateFolder, error);
    return !error;
}

} // namespace kt::app
