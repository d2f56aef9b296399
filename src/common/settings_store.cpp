/*
 * Keeps typed settings in an ini file, with the key as section and the name as entry. Each value
 * is stored as text behind a tag for its type, and a read succeeds only when the tag is the one it
 * asks for. The public methods convert between values and tagged text, while read and write do the
 * file access. Nothing is cached: each call loads the file again, so a read sees what was last
 * saved.
 */
#include "common/settings_store.h"

#include "common/ini_file.h"

#include <charconv>

namespace kt::common {
namespace {

// The ini form of a value's name; the key's default value has none.
std::string valueName(const std::string& name) {
    return name.empty() ? "@" : name;
}

// A type tag in front of the stored text, so a number is never read back as a string.
constexpr const char* kBinaryTag = "hex:";
constexpr const char* kNumberTag = "dword:";
constexpr const char* kStringTag = "sz:";

// Nothing when the value is missing or carries another tag; a text shorter than the tag fails the
// comparison too. With only the tag stored, the result is an empty string, which differs from a
// missing value.
std::optional<std::string> untagged(const std::optional<std::string>& stored, const char* tag) {
    if (!stored) return std::nullopt;
    const std::string prefix = tag;
    if (stored->compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    return stored->substr(prefix.size());
}

} // namespace

IniSettingsStore::IniSettingsStore(std::string path) : path_(std::move(path)) {}

std::optional<std::string> IniSettingsStore::read(const std::string& key,
                                                  const std::string& name) const {
    IniFile ini;
    std::string error;
    if (!ini.Load(path_, error)) return std::nullopt;
    return ini.Value(key, valueName(name));
}

bool IniSettingsStore::write(const std::string& key, const std::string& name,
                             const std::string& value, std::string& error) {
    // Read-modify-write of the whole file: other programs of ours may share it, and
    // writes are rare (a port closes, a setting changes).
    IniFile ini;
    std::string missing; // a first write finds no file yet
    ini.Load(path_, missing);
    ini.Set(key, valueName(name), value);
    return ini.Save(path_, error);
}

std::optional<std::vector<std::uint8_t>>
IniSettingsStore::ReadBinary(const std::string& key, const std::string& name) const {
    auto text = untagged(read(key, name), kBinaryTag);
    // Two digits make a byte, so an odd count cannot be whole. An empty text passes and gives an
    // empty vector.
    if (!text || text->size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes(text->size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char* first = text->data() + 2 * i;
        auto [end, ec] = std::from_chars(first, first + 2, bytes[i], 16);
        // Both digits must be used up: "4G" stops after one character and rejects the whole value
        // rather than returning part of it.
        if (ec != std::errc() || end != first + 2) return std::nullopt;
    }
    return bytes;
}

std::optional<std::uint32_t> IniSettingsStore::ReadNumber(const std::string& key,
                                                          const std::string& name) const {
    auto text = untagged(read(key, name), kNumberTag);
    if (!text) return std::nullopt;
    std::uint32_t value = 0;
    // Read as decimal, matching what WriteNumber stores: 300 is kept as "dword:300".
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    // Rejects an empty text, trailing characters and numbers above 32 bits.
    if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

std::optional<std::string> IniSettingsStore::ReadString(const std::string& key,
                                                        const std::string& name) const {
    return untagged(read(key, name), kStringTag);
}

bool IniSettingsStore::WriteBinary(const std::string& key, const std::string& name,
                                   const std::vector<std::uint8_t>& value, std::string& error) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = kBinaryTag;
    for (std::uint8_t byte : value) {
        // High digit first, the order in which ReadBinary takes the pairs: 0x4B is stored as "4B".
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return write(key, name, text, error);
}

bool IniSettingsStore::WriteNumber(const std::string& key, const std::string& name,
                                   std::uint32_t value, std::string& error) {
    return write(key, name, kNumberTag + std::to_string(value), error);
}

bool IniSettingsStore::WriteString(const std::string& key, const std::string& name,
                                   const std::string& value, std::string& error) {
    // The tag also shields blanks at the start of the value, which are no longer at the edge of
    // the stored text.
    return write(key, name, kStringTag + value, error);
}

} // namespace kt::common
