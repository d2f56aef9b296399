/*
 * Converts the PID chart's look to and from a small text of key=value lines under a fixed header,
 * and saves or loads it as a file. Parsing starts from default settings and overwrites them line
 * by line, so a damaged line costs only its own value and adds a warning. Only a wrong or absent
 * header, or a file that cannot be read, makes the whole result fail.
 */
#include "regulation/pid_chart_settings.h"

#include "common/atomic_file.h"

#include <charconv>

namespace kt::regulation {
namespace {

constexpr std::string_view kHeader = "KT7200 PID chart 1";

// The result is a view into the caller's text, so it lives no longer than that text. Dropping a
// trailing carriage return lets files with CRLF line ends parse like those with LF.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Accepts exactly "0" or "1"; otherwise out is left alone, which is what keeps the default after a
// bad value.
bool parseFlag(std::string_view value, bool& out) {
    if (value == "0" || value == "1") {
        out = value == "1";
        return true;
    }
    return false;
}

bool parseInt(std::string_view value, int least, int most, int& out) {
    int parsed = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    // The number must fill the whole value, so "3px" fails although from_chars reads the 3.
    // Overflow shows up in ec, and out changes only after all the checks pass.
    if (ec != std::errc{} || end != value.data() + value.size() || parsed < least || parsed > most)
        return false;
    out = parsed;
    return true;
}

} // namespace

std::string FormatPidChartSettings(const PidChartSettings& s) {
    std::string text(kHeader);
    text += "\nTitle=" + s.title;
    text += "\nTitleVisible=" + std::string(s.titleVisible ? "1" : "0");
    text += "\nLegend=" + std::string(s.legendVisible ? "1" : "0");
    text += "\nGrid=" + std::string(s.gridVisible ? "1" : "0");
    text += "\nLineWidth=" + std::to_string(s.lineWidth) + "\n";
    return text;
}

PidChartSettingsResult ParsePidChartSettings(std::string_view text) {
    PidChartSettingsResult result;
    std::size_t lineNumber = 0;
    bool headerSeen = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        // A last line without a line feed uses up the rest of the text, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Counted before blank lines are skipped, so a warning gives the line number an editor
        // shows.
        ++lineNumber;
        if (line.empty()) continue;
        if (!headerSeen) {
            if (line != kHeader) {
                result.error = "not a PID chart settings file";
                return result;
            }
            headerSeen = true;
            continue;
        }
        // Only the first equals sign separates key from value: "Title=a=b" gives the title "a=b".
        const std::size_t equals = line.find('=');
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (equals == std::string_view::npos) {
            result.warnings.push_back(where + "no \"=\"");
            continue;
        }
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        PidChartSettings& s = result.settings;
        bool good = true;
        if (key == "Title")
            s.title = std::string(value);
        else if (key == "TitleVisible")
            good = parseFlag(value, s.titleVisible);
        else if (key == "Legend")
            good = parseFlag(value, s.legendVisible);
        else if (key == "Grid")
            good = parseFlag(value, s.gridVisible);
        else if (key == "LineWidth")
            good = parseInt(value, 1, 5, s.lineWidth);
        else {
            // Skips the bad-value check below, so an unknown key gives one warning.
            result.warnings.push_back(where + "unknown key \"" + std::string(key) + "\"");
            continue;
        }
        if (!good)
            result.warnings.push_back(where + "bad value \"" + std::string(value) + "\" for " +
                                      std::string(key));
    }
    // Blank lines do not count as content, so a file holding only those is reported as empty too.
    if (!headerSeen) {
        result.error = "the file is empty";
        return result;
    }
    result.ok = true;
    return result;
}

bool SavePidChartSettings(const std::string& path, const PidChartSettings& settings,
                          std::string& error) {
    return common::WriteFileAtomically(path, FormatPidChartSettings(settings), error);
}

PidChartSettingsResult LoadPidChartSettings(const std::string& path) {
    PidChartSettingsResult result;
    std::string content;
    // When the read fails, ok is still false and the error has been passed on; parsing is not
    // tried.
    if (!common::ReadWholeFile(path, content, result.error, kPidChartFileLimitBytes)) return result;
    return ParsePidChartSettings(content);
}

} // namespace kt::regulation
