#pragma once
// Where a program finds the files it ships with (the command catalogue, the help). In a
// build tree they lie beside the program; installed, the program is in bin/ and its files
// in share/kt7200-ostra/.

#include <filesystem>
#include <string_view>

namespace kt::common {

// The installed data folder, relative to the folder of an installed program.
inline constexpr std::string_view kInstalledDataFolder = "../share/kt7200-ostra";

// The folder of the running program with symbolic links resolved (a link in another folder
// still finds the files); the current folder when the system cannot tell.
std::filesystem::path RunningProgramFolder();

// `name` beside the program when it is there, else in the installed data folder when it is
// there. When neither holds it, the path beside the program, so that a message still names
// a place to put it.
std::filesystem::path ProgramDataPath(const std::filesystem::path& programFolder,
                                      std::string_view name);

} // namespace kt::common
