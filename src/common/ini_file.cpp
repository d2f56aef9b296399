/*
 * Holds an ini file in memory as an ordered list of sections, each with an ordered list of
 * entries, and converts it from and to text. Parse replaces the whole content, while Set and
 * RemoveSection change it in place; Text writes it out in the order held, without the comments and
 * skipped lines of the input. sectionAt_ maps folded section names to positions in sections_, and
 * each change to the list has to keep the two in step. Lookups go through find for the section and
 * then compare key names one by one.
 */
#include "common/ini_file.h"

#include "common/atomic_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <unordered_set>
#include <utility>

namespace kt::common {

namespace {

std::string_view trim(std::string_view text) {
    // CR counts as a blank, which takes the rest of a CRLF off lines that Parse splits at LF.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool sameName(std::string_view a, std::string_view b) {
    // Given both ends, std::equal also returns false for names of different length.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // tolower is undefined for negative values, which a plain char may hold for bytes above
        // 0x7F; hence the cast.
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The name as sameName compares it, for looking names up in hash tables.
std::string folded(std::string_view name) {
    std::string text(name);
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string_view unquote(std::string_view value) {
    // The size check keeps a lone quote from being taken as both ends of a pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

} // namespace

bool IniFile::Load(const std::filesystem::path& path, std::string& error) {
    std::string text;
    // On failure Parse is not reached, so the sections read earlier stay as they were.
    if (!common::ReadWholeFile(path, text, error, kIniReadLimitBytes)) return false;
    Parse(text);
    return true;
}

void IniFile::Parse(std::string_view text) {
    sections_.clear();
    warnings_.clear();
    // With a byte-order mark in front, the first line would not start with "[" and its section
    // would be lost.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    sectionAt_.clear();
    // The keys met so far: a search of every earlier key on each line would make a file of
    // many keys take minutes.
    std::vector<std::unordered_set<std::string>> keysOf;
    // Index of the section that receives the next keys. keysOf grows together with sections_, so
    // the same index serves both.
    std::size_t current = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        // The last line may lack a line break; the whole rest is then taken, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // Without a closing bracket the rest of the line is the name: "[abc" and "[abc]" both
            // give "abc".
            std::string_view name =
                trim(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
            // A repeated section leads back to the first one: its new keys are added there, and
            // keys already met keep their first value.
            const auto [at, added] = sectionAt_.try_emplace(folded(name), sections_.size());
            if (added) {
                sections_.push_back(Section{std::string(name), {}});
                keysOf.emplace_back();
            }
            current = at->second;
            continue;
        }
        const std::size_t equals = line.find('=');
        // Keys before the first section have nowhere to go. The test also guards the indexing by
        // current below, which needs at least one section.
        if (sections_.empty() || equals == std::string_view::npos) {
            warnings_.push_back("skipped: " + std::string(line));
            continue;
        }
        // Only the first "=" divides the line: "a=b=c" is key "a" with value "b=c".
        std::string_view key = trim(line.substr(0, equals));
        // Trimming comes before unquoting, so blanks inside the quotes survive.
        std::string_view value = unquote(trim(line.substr(equals + 1)));
        if (keysOf[current].insert(folded(key)).second)
            sections_[current].entries.push_back(Entry{std::string(key), std::string(value)});
    }
}

const IniFile::Section* IniFile::find(std::string_view name) const {
    const auto at = sectionAt_.find(folded(name));
    return at == sectionAt_.end() ? nullptr : &sections_[at->second];
}

IniFile::Section* IniFile::find(std::string_view name) {
    // as_const picks the const overload; without it this function would call itself forever.
    // Casting const away is allowed since this object is not const here.
    return const_cast<Section*>(std::as_const(*this).find(name));
}

std::vector<std::string> IniFile::Sections() const {
    std::vector<std::string> names;
    for (const Section& section : sections_)
        names.push_back(section.name);
    return names;
}

bool IniFile::HasSection(std::string_view section) const {
    return find(section) != nullptr;
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section* found = find(section))
        for (const Entry& entry : found->entries)
            keys.push_back(entry.key);
    return keys;
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
    const Section* found = find(section);
    if (!found) return std::nullopt;
    for (const Entry& entry : found->entries)
        if (sameName(entry.key, key)) return entry.value;
    return std::nullopt;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                const std::string& fallback) const {
    auto value = Value(section, key);
    // Unlike Value, an entry that is there but empty counts as missing.
    return value && !value->empty() ? *value : fallback;
}

long IniFile::ReadInteger(std::string_view section, std::string_view key, long fallback) const {
    auto value = Value(section, key);
    if (!value) return fallback;
    std::string_view text = *value;
    // from_chars accepts a minus sign but no plus sign.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long number = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be a number that fits a long: "12x" and an overflowing value both give
    // the fallback.
    if (ec != std::errc() || end != text.data() + text.size()) return fallback;
    return number;
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    std::string text(value);
    // A line break inside a value would start a new line in the file and be read back as something
    // else.
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    Section* found = find(section);
    if (!found) {
        // The size before the push is the index the new section gets, so the map entry has to come
        // first.
        sectionAt_.emplace(folded(section), sections_.size());
        sections_.push_back(Section{std::string(section), {}});
        // Taken after the push, which may move the sections in memory.
        found = &sections_.back();
    }
    for (Entry& entry : found->entries)
        if (sameName(entry.key, key)) {
            entry.value = std::move(text);
            return;
        }
    found->entries.push_back(Entry{std::string(key), std::move(text)});
}

bool IniFile::RemoveSection(std::string_view section) {
    auto it = std::find_if(sections_.begin(), sections_.end(),
                           [&](const Section& s) { return sameName(s.name, section); });
    if (it == sections_.end()) return false;
    sections_.erase(it);
    // Erasing moves each later section down by one, so the stored indexes are rebuilt from
    // scratch.
    sectionAt_.clear();
    for (std::size_t i = 0; i < sections_.size(); ++i)
        sectionAt_.emplace(folded(sections_[i].name), i);
    return true;
}

std::string IniFile::Text() const {
    std::string text;
    for (const Section& section : sections_) {
        if (!text.empty()) text += "\n";
        text += "[" + section.name + "]\n";
        for (const Entry& entry : section.entries) {
            // Reading trims a value and takes one pair of quotes away: a value with blanks
            // at its ends, or in quotes itself, is written in a pair of quotes to spare.
            const bool quoted = unquote(entry.value).size() != entry.value.size() ||
                                trim(entry.value).size() != entry.value.size();
            // Parse takes off just the outer pair: a value of "a" with its quotes is written as
            // ""a"" and comes back as "a", quotes included.
            text += entry.key + "=" + (quoted ? "\"" + entry.value + "\"" : entry.value) + "\n";
        }
    }
    return text;
}

bool IniFile::Save(const std::filesystem::path& path, std::string& error) const {
    return common::WriteFileAtomically(path, Text(), error);
}

} // namespace kt::common
