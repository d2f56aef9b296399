#pragma once
// Windows-style ini files ("[section]" lines, then "key=value" lines), as the command
// catalogue, the old command files and the program's settings file are written. Section
// and key names compare without regard to letter case; names and values are trimmed, and
// one pair of matching quotes around a value is removed. Lines starting with ";" or "#"
// are comments. When a section or a key appears twice, the first one counts, as the
// system's own ini reader does. Sections and keys keep their file order when written back;
// a value with blanks at either end is written between quotes, so that it reads back whole.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kt::common {

// No settings or command file comes near this; a larger file is refused unread.
inline constexpr std::uintmax_t kIniReadLimitBytes = 1u << 20;

class IniFile {
public:
    // False with `error` set when the file cannot be read or is above kIniReadLimitBytes.
    bool Load(const std::filesystem::path& path, std::string& error);
    void Parse(std::string_view text);
    // Lines of the last Parse that were neither a section, a key nor a comment.
    const std::vector<std::string>& Warnings() const { return warnings_; }

    // Section names in file order, each once.
    std::vector<std::string> Sections() const;
    bool HasSection(std::string_view section) const;
    std::vector<std::string> Keys(std::string_view section) const;
    // The value, or nothing when the section or the key is missing.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    // The value, or `fallback` when it is missing or empty.
    std::string ReadString(std::string_view section, std::string_view key,
                           const std::string& fallback) const;
    // A decimal integer, or `fallback` when missing, empty or not a number.
    long ReadInteger(std::string_view section, std::string_view key, long fallback) const;

    // Sets a value, adding the section and the key at the end when missing. A value stays
    // on one line: line breaks in it become blanks.
    void Set(std::string_view section, std::string_view key, std::string_view value);
    bool RemoveSection(std::string_view section);

    std::string Text() const;
    // Writes through a temporary file and a rename: a failed write leaves the old file.
    bool Save(const std::filesystem::path& path, std::string& error) const;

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
    Section* find(std::string_view name);

    std::vector<Section> sections_;
    // Folded section name -> its index in sections_, so that a file of many sections is
    // searched in no time.
    std::unordered_map<std::string, std::size_t> sectionAt_;
    std::vector<std::string> warnings_;
};

} // namespace kt::common
