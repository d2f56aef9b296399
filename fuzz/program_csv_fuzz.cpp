// The program CSV reader on arbitrary file contents. A file it accepts is written back and
// read again: the same rows, with VAL the same 32-bit float the controller is sent.

#include "regulation/program_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kt::regulation::ProgramRow;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const kt::regulation::ProgramFileResult read = kt::regulation::ParseProgramCsv(text);
    if (!read.ok) {
        if (!read.rows.empty() || read.error.empty()) std::abort();
        return 0;
    }
    const kt::regulation::ProgramFileResult reread =
        kt::regulation::ParseProgramCsv(kt::regulation::FormatProgramCsv(read.rows));
    if (!reread.ok || reread.rows.size() != read.rows.size()) std::abort();
    for (std::size_t i = 0; i < read.rows.size(); ++i) {
        const ProgramRow& a = read.rows[i];
        const ProgramRow& b = reread.rows[i];
        if (a.ProgramNum != b.ProgramNum || a.LineNum != b.LineNum || a.Time != b.Time ||
            a.Mode != b.Mode || a.NextProgNum != b.NextProgNum ||
            a.NextProgLine != b.NextProgLine || a.StateImage != b.StateImage ||
            a.IsChanged != b.IsChanged || static_cast<float>(a.Val) != static_cast<float>(b.Val) ||
            (a.Val == kt::regulation::kSkipRowValue) != (b.Val == kt::regulation::kSkipRowValue))
            std::abort();
    }
    return 0;
}
