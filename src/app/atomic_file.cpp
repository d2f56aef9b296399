/*
 * Writes a file by filling a temporary neighbour and renaming it over the target, so a failed
 * write leaves the old content in place. The companion function reads a file in one go; both work
 * in binary mode, so bytes pass unchanged.
 */
#include "app/atomic_file.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace kt::app {

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                         std::string& error) {
    std::filesystem::path temporary = path;
    // The suffix is added to the full path, which keeps both names in one folder; a rename cannot
    // cross file systems.
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        // Flushing brings out errors of buffered data before the test below, which also catches a
        // failed open. The stream closes at the end of this block, before the rename.
        out.flush();
        if (!out) {
            error = "cannot write " + temporary.string();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code failure;
    std::filesystem::rename(temporary, path, failure);
    if (failure) {
        error = "cannot replace " + path.string() + ": " + failure.message();
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    return true;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& content, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path.string();
        return false;
    }
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read " + path.string();
        return false;
    }
    return true;
}

} // namespace kt::app
