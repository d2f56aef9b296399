// The ini reader and writer on arbitrary file contents: what was read, written and read
// again gives the same sections, keys and values; a value the program sets, whatever its
// bytes, reads back as set (line breaks become blanks).

#include "common/ini_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void requireSame(const kt::common::IniFile& a, const kt::common::IniFile& b) {
    if (a.Sections() != b.Sections()) std::abort();
    for (const std::string& section : a.Sections()) {
        if (a.Keys(section) != b.Keys(section)) std::abort();
        for (const std::string& key : a.Keys(section))
            if (a.Value(section, key) != b.Value(section, key)) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    kt::common::IniFile read;
    read.Parse(text);
    kt::common::IniFile reread;
    reread.Parse(read.Text());
    requireSame(read, reread);
    if (!reread.Warnings().empty()) std::abort();

    kt::common::IniFile set;
    set.Set("Folders", "InitialDir", text);
    kt::common::IniFile setRead;
    setRead.Parse(set.Text());
    std::string expected = text;
    std::replace(expected.begin(), expected.end(), '\n', ' ');
    std::replace(expected.begin(), expected.end(), '\r', ' ');
    if (setRead.Value("Folders", "InitialDir") != expected) std::abort();
    return 0;
}
