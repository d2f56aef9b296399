#pragma once
// The desktop program's own settings: the data folder, "KT7200 Ostra.ini" in it and the
// values kept there between sessions.

#include "common/ini_file.h"

#include <string>

namespace kt::app {

constexpr const char* kDefaultCompanyName = "Norwel";
constexpr const char* kSettingsFileName = "KT7200 Ostra.ini";
// Where the update check looks unless the settings name another host.
constexpr const char* kDefaultUpdateHost = "https://www.norwel.example";
// The controller's service access code until the settings name another (the connection
// worker sends it; the virtual controller starts with the same one).
constexpr const char* kDefaultServiceAccessCode = "7200";

// The program's data folder: <XDG data home>/<company>/KT7200 Ostra/ (with the trailing
// separator), the stand-in for the common application-data folder.
std::string AppDataFolder(const std::string& companyName);

struct AppSettings {
    bool diagnosticLogEnabled = false; // "CodeSite.Enabled"
    int groupBarWidth = 200;           // [px]
    bool toolBarVisible = true;
    bool groupBarVisible = true;
    int serialBaudIndex = 1; // 19200
    int chartPoints = 200;
    std::string macroPath;   // default: data folder + "Command/"
    int portPaneHeight = -1; // [px]; -1 keeps the window's own
    std::string updateHost = kDefaultUpdateHost;
    std::string backupFolder;                                  // default: data folder + "Command/"
    std::string serviceAccessCode = kDefaultServiceAccessCode; // "Service", "AccessCode"
    int walkTimeoutMs = 0; // "RS485", "WalkTimeoutMs": per silent address; 0 = from the line

    // Values missing or unreadable in the file keep the defaults above (an access code
    // that is not four printable characters without a quote as well); the folders default
    // to `dataFolder` + "Command/".
    static AppSettings Read(const common::IniFile& ini, const std::string& dataFolder);
    void Write(common::IniFile& ini) const;
};

// Creates the data folder and an empty settings file when missing. False with `error`
// when either cannot be made.
bool PrepareDataFolder(const std::string& dataFolder, std::string& error);

// The settings in the settings file of `dataFolder`, for tools that only read them; the
// defaults when there is no such file.
AppSettings ReadAppSettings(const std::string& dataFolder);

} // namespace kt::app
