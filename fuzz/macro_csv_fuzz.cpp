// The macro file reader and the four-column upgrade on arbitrary file contents. Checks
// that upgrading twice changes nothing more and that written rows read back the same.

#include "terminal/macro_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    bool changed = false;
    const std::string upgraded = kt::terminal::UpgradeMacroCsv(text, changed);
    bool again = false;
    kt::terminal::UpgradeMacroCsv(upgraded, again);
    if (again) std::abort();

    const kt::terminal::MacroFileResult read = kt::terminal::ParseMacroCsv(upgraded);
    if (!read.ok) return 0;
    const kt::terminal::MacroFileResult reread =
        kt::terminal::ParseMacroCsv(kt::terminal::FormatMacroCsv(read.rows));
    if (!reread.ok || reread.rows.size() != read.rows.size()) std::abort();
    for (std::size_t i = 0; i < read.rows.size(); ++i)
        if (reread.rows[i].caption != read.rows[i].caption ||
            reread.rows[i].command != read.rows[i].command ||
            reread.rows[i].timeMs != read.rows[i].timeMs ||
            reread.rows[i].value != read.rows[i].value)
            std::abort();
    return 0;
}
