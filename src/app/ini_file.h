#pragma once
// Reading of Windows-style ini files ("[section]" lines, then "key=value" lines), as the
// command catalogue and the old command files are written. Section and key names compare
// without regard to letter case; names and values are trimmed, and one pair of matching
// quotes around a value is removed. Lines starting with ";" or "#" are comments. When a
// section or a key appears twice, the first one counts, as the system's own ini reader
// does.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kt::app {

class IniFile {
public:
    // False with `error` set when the file cannot be read.
    bool Load(const std::filesystem::path& path, std::string& error);
    void Parse(std::string_view text);

    // Section names in file order, each once.
    std::vector<std::string> Sections() const;
    bool HasSection(std::string_view section) const;
    // The value, or nothing when the section or the key is missing.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    // The value, or `fallback` when it is missing or empty.
    std::string ReadString(std::string_view section, std::string_view key,
                           const std::string& fallback) const;
    // A decimal integer, or `fallback` when missing, empty or not a number.
    long ReadInteger(std::string_view section, std::string_view key, long fallback) const;

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    const Section* find(std::string_view name) const;

    std::vector<Section> sections_;
};

} // namespace kt::app
