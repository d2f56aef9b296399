/*
 * Locates the data folder, makes sure it and its settings file exist, and converts between ini
 * text and typed settings. Read replaces unusable values with defaults, so a damaged entry does
 * not stop the program. Write hands the same keys back to the IniFile in a form that Read accepts.
 * PrepareDataFolder and ReadAppSettings both build the file's path from the folder and
 * kSettingsFileName.
 */
#include "app/app_settings.h"

#include "protocol/service_access.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kt::app {
namespace {

namespace fs = std::filesystem;
constexpr const char* kProgram = "ProgramParams";

// The whole text must be a decimal number that fits an int. "200" is read, while "200px", " 200",
// "+200" and an overflowing number give the fallback.
int readInt(const common::IniFile& ini, const char* section, const char* name, int fallback) {
    auto text = ini.Value(section, name);
    if (!text) return fallback;
    int value = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    return ec == std::errc() && end == text->data() + text->size() ? value : fallback;
}

// Only these spellings count; "TRUE" or "yes" gives the fallback, not false.
bool readBool(const common::IniFile& ini, const char* section, const char* name, bool fallback) {
    auto text = ini.Value(section, name);
    if (!text) return fallback;
    if (*text == "1" || *text == "true" || *text == "True") return true;
    if (*text == "0" || *text == "false" || *text == "False") return false;
    return fallback;
}

} // namespace

std::string AppDataFolder(const std::string& companyName) {
    fs::path base;
    // A variable that is set but empty counts as unset, so the search moves on to HOME and then to
    // the temporary folder.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        base = data;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = fs::path(home) / ".local" / "share";
    else
        base = fs::temp_directory_path();
    // The closing "/" matters: Read appends "Command/" to the folder by plain string joining.
    return (base / companyName / "KT7200 Ostra").string() + "/";
}

AppSettings AppSettings::Read(const common::IniFile& ini, const std::string& dataFolder) {
    AppSettings s;
    s.diagnosticLogEnabled = readBool(ini, kProgram, "CodeSite.Enabled", false);
    s.groupBarWidth = readInt(ini, kProgram, "GroupBar.Width", 200);
    s.toolBarVisible = readBool(ini, kProgram, "ToolBar.Visible", true);
    s.groupBarVisible = readBool(ini, kProgram, "GroupBar.Visible", true);
    s.serialBaudIndex = readInt(ini, kProgram, "cbSerialBaud.ItemIndex", 1);
    // The index must be 0 to 4; another number, such as 7, returns to 1 rather than being moved to
    // the nearest end.
    if (s.serialBaudIndex < 0 || s.serialBaudIndex > 4) s.serialBaudIndex = 1;
    s.chartPoints = readInt(ini, kProgram, "Chart.x_point", 200);
    s.portPaneHeight = readInt(ini, kProgram, "GroupBox.Height", -1);
    const std::string commands = dataFolder + "Command/";
    s.macroPath = ini.Value(kProgram, "MacroPath").value_or(commands);
    s.updateHost = ini.Value("Update", "Host").value_or(kDefaultUpdateHost);
    s.backupFolder = ini.Value("FileDirectory", "InitialDir").value_or(commands);
    // A code that fails the check is dropped, and the member keeps its initial default.
    if (auto code = ini.Value("Service", "AccessCode"); code && protocol::IsAccessCode(*code))
        s.serviceAccessCode = *code;
    s.walkTimeoutMs = readInt(ini, "RS485", "WalkTimeoutMs", 0);
    // Values outside 0 to 60000 ms become 0, which stands for no fixed timeout.
    if (s.walkTimeoutMs < 0 || s.walkTimeoutMs > 60000) s.walkTimeoutMs = 0;
    return s;
}

void AppSettings::Write(common::IniFile& ini) const {
    // Flags are written as "1" and "0", both of which readBool understands.
    auto flag = [](bool value) { return std::string(value ? "1" : "0"); };
    ini.Set("FileDirectory", "InitialDir", backupFolder);
    ini.Set("Update", "Host", updateHost);
    ini.Set("Service", "AccessCode", serviceAccessCode);
    ini.Set("RS485", "WalkTimeoutMs", std::to_string(walkTimeoutMs));
    ini.Set(kProgram, "CodeSite.Enabled", flag(diagnosticLogEnabled));
    ini.Set(kProgram, "ToolBar.Visible", flag(toolBarVisible));
    ini.Set(kProgram, "GroupBar.Visible", flag(groupBarVisible));
    // A negative height means the window keeps its own, so it is not stored; an entry already in
    // the ini is left as it was.
    if (portPaneHeight >= 0) ini.Set(kProgram, "GroupBox.Height", std::to_string(portPaneHeight));
    ini.Set(kProgram, "Chart.x_point", std::to_string(chartPoints));
    ini.Set(kProgram, "cbSerialBaud.ItemIndex", std::to_string(serialBaudIndex));
    ini.Set(kProgram, "MacroPath", macroPath);
    ini.Set(kProgram, "GroupBar.Width", std::to_string(groupBarWidth));
}

bool PrepareDataFolder(const std::string& dataFolder, std::string& error) {
    std::error_code failure;
    fs::create_directories(dataFolder, failure);
    // The error code is tested, not the return value: create_directories also returns false when
    // the folder already exists.
    if (failure) {
        error = "cannot create " + dataFolder + ": " + failure.message();
        return false;
    }
    const fs::path settings = fs::path(dataFolder) / kSettingsFileName;
    // An existing file must return here, because opening it with the ofstream below would empty
    // it.
    if (fs::exists(settings, failure)) return true;
    std::ofstream create(settings);
    if (!create) {
        error = "cannot create " + settings.string();
        return false;
    }
    return true;
}

AppSettings ReadAppSettings(const std::string& dataFolder) {
    common::IniFile ini;
    std::string error;
    const fs::path file = fs::path(dataFolder) / kSettingsFileName;
    // Existence is tested first because a missing file is a normal case. Read then finds no values
    // and fills in the defaults, with the folders taken from dataFolder.
    if (std::error_code missing; fs::exists(file, missing)) (void)ini.Load(file, error);
    return AppSettings::Read(ini, dataFolder);
}

} // namespace kt::app
