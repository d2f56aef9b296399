#pragma once
// An ini file: sections of name=value lines, kept in file order. Section and value names
// match without regard to case, as Windows programs expect of their ini files.

#include <optional>
#include <string>
#include <vector>

namespace kt::app {

class IniFile {
public:
    struct LoadResult {
        bool ok = false;      // false: the file could not be read (`error` says why)
        std::string error;
        std::vector<std::string> warnings; // lines that were not understood and were skipped
    };

    static LoadResult Load(const std::string& path, IniFile& out);
    static IniFile Parse(const std::string& text, std::vector<std::string>* warnings = nullptr);
    std::string Text() const;
    // Writes a temporary file beside `path` and renames it over, so a failed write never
    // leaves a damaged file. False with `error` when the file could not be written.
    bool Save(const std::string& path, std::string& error) const;

    std::optional<std::string> Get(const std::string& section, const std::string& name) const;
    void Set(const std::string& section, const std::string& name, const std::string& value);
    bool RemoveSection(const std::string& section);
    std::vector<std::string> Sections() const;
    std::vector<std::string> Names(const std::string& section) const;

private:
    struct Entry {
        std::string name;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    const Section* find(const std::string& section) const;
    Section* find(const std::string& section);

    std::vector<Section> sections_;
};

// Writes `text` to `path` through a temporary file and a rename.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error);

} // namespace kt::app
