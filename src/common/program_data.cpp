/*
 * Finds the folder of the running program through Linux's /proc and looks up data files beside it
 * or in the installed data folder.
 */
#include "common/program_data.h"

#include <system_error>

namespace kt::common {

std::filesystem::path RunningProgramFolder() {
    std::error_code failure;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failure);
    // The error_code overload does not throw; if it fails as well, the path is empty.
    return failure ? std::filesystem::current_path(failure) : self.parent_path();
}

std::filesystem::path ProgramDataPath(const std::filesystem::path& programFolder,
                                      std::string_view name) {
    std::error_code failure;
    const std::filesystem::path beside = programFolder / name;
    // With an error_code, a failed check gives false, so a place that cannot be examined counts as
    // not holding the file.
    if (std::filesystem::exists(beside, failure)) return beside;
    const std::filesystem::path installed =
        (programFolder / kInstalledDataFolder / name).lexically_normal();
    if (std::filesystem::exists(installed, failure)) return installed;
    return beside;
}

} // namespace kt::common
