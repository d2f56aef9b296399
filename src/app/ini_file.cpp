/*
 * Holds an ini file in memory as a list of sections, each with a list of entries, both in file
 * order. Load reads the file and hands its text to Parse; Get, Set and RemoveSection work on the
 * list, and Save writes Text() back through WriteFileAtomically. Names are matched without regard
 * to case, and Parse and Set look a name up before adding it, so a section or key occurs once.
 * Comments and blank lines are not stored, so a load followed by a save drops them.
 */
#include "app/ini_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

namespace kt::app {
namespace {

// The size test must come first, as std::equal reads as many characters from b as a has. The
// characters are taken as unsigned because std::tolower is undefined for negative values other
// than EOF.
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// The carriage return is in the set because files are read in binary mode, where std::getline
// leaves it at the end of a CRLF line.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace

// The text goes to a temporary file beside the target, which is then renamed over it, so a failed
// write leaves the old file as it was.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "cannot create " + temporary + ": " + std::strerror(errno);
            return false;
        }
        out << text;
        // Pushes the buffered text out now, so that a full disk shows in the stream's state before
        // the target is replaced.
        out.flush();
        if (!out) {
            error = "cannot write " + temporary;
            out.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    // The stream went out of scope with the block above, so the file is closed before it is
    // renamed.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// A repeated section header continues the first section, and a repeated key overwrites the value
// while keeping its place and spelling. "[A] x=1, [B] y=2, [a] X=3", each on its own line, gives A
// with x=3 and B with y=2.
IniFile IniFile::Parse(const std::string& text, std::vector<std::string>* warnings) {
    IniFile ini;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    Section* current = nullptr;
    while (std::getline(in, line)) {
        ++number;
        const std::string content = trimmed(line);
        if (content.empty() || content[0] == ';' || content[0] == '#') continue;
        if (content.front() == '[' && content.back() == ']') {
            const std::string name = trimmed(content.substr(1, content.size() - 2));
            current = ini.find(name);
            if (!current) {
                ini.sections_.push_back({name, {}});
                // push_back may move the sections in memory, so the pointer is taken anew after
                // each addition.
                current = &ini.sections_.back();
            }
            continue;
        }
        // Only the first equals sign splits the line: "a = b=c" gives the name "a" and the value
        // "b=c". An entry ahead of the first section header has nowhere to go and is skipped with
        // a warning.
        const auto equals = content.find('=');
        if (equals == std::string::npos || !current) {
            if (warnings) warnings->push_back("line " + std::to_string(number) + " skipped: " + content);
            continue;
        }
        const std::string name = trimmed(content.substr(0, equals));
        const std::string value = trimmed(content.substr(equals + 1));
        auto entry = std::find_if(current->entries.begin(), current->entries.end(),
                                  [&](const Entry& e) { return sameName(e.name, name); });
        if (entry != current->entries.end())
            entry->value = value;
        else
            current->entries.push_back({name, value});
    }
    return ini;
}

// When the file cannot be opened, `out` keeps its previous content.
IniFile::LoadResult IniFile::Load(const std::string& path, IniFile& out) {
    LoadResult result;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.error = "cannot read " + path + ": " + std::strerror(errno);
        return result;
    }
    std::ostringstream text;
    text << in.rdbuf();
    out = Parse(text.str(), &result.warnings);
    result.ok = true;
    return result;
}

std::string IniFile::Text() const {
    std::string text;
    for (const Section& section : sections_) {
        if (!text.empty()) text += "\n";
        text += "[" + section.name + "]\n";
        for (const Entry& entry : section.entries) text += entry.name + "=" + entry.value + "\n";
    }
    return text;
}

bool IniFile::Save(const std::string& path, std::string& error) const {
    return WriteFileAtomically(path, Text(), error);
}

const IniFile::Section* IniFile::find(const std::string& section) const {
    auto it = std::find_if(sections_.begin(), sections_.end(),
                           [&](const Section& s) { return sameName(s.name, section); });
    return it == sections_.end() ? nullptr : &*it;
}

IniFile::Section* IniFile::find(const std::string& section) {
    // Casting const away is allowed here because this overload runs only on a non-const object.
    return const_cast<Section*>(std::as_const(*this).find(section));
}

// A key with nothing after its equals sign gives an empty string; only a missing section or key
// gives nullopt.
std::optional<std::string> IniFile::Get(const std::string& section,
                                        const std::string& name) const {
    const Section* s = find(section);
    if (!s) return std::nullopt;
    for (const Entry& entry : s->entries)
        if (sameName(entry.name, name)) return entry.value;
    return std::nullopt;
}

void IniFile::Set(const std::string& section, const std::string& name, const std::string& text) {
    // One line per value: a line break inside would split the value on the next load.
    std::string value = text;
    // Each character is replaced singly, so a CRLF pair becomes two spaces.
    std::replace(value.begin(), value.end(), '\n', ' ');
    std::replace(value.begin(), value.end(), '\r', ' ');
    Section* s = find(section);
    if (!s) {
        sections_.push_back({section, {}});
        s = &sections_.back();
    }
    for (Entry& entry : s->entries)
        if (sameName(entry.name, name)) {
            entry.value = value;
            return;
        }
    s->entries.push_back({name, value});
}

bool IniFile::RemoveSection(const std::string& section) {
    // Searches by itself rather than through find, because erase needs an iterator.
    auto it = std::find_if(sections_.begin(), sections_.end(),
                           [&](const Section& s) { return sameName(s.name, section); });
    if (it == sections_.end()) return false;
    sections_.erase(it);
    return true;
}

std::vector<std::string> IniFile::Sections() const {
    std::vector<std::string> names;
    for (const Section& s : sections_) names.push_back(s.name);
    return names;
}

// An unknown section and one without entries both give an empty list.
std::vector<std::string> IniFile::Names(const std::string& section) const {
    std::vector<std::string> names;
    if (const Section* s = find(section))
        for (const Entry& entry : s->entries) names.push_back(entry.name);
    return names;
}

} // namespace kt::app
