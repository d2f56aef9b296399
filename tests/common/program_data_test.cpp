// Where the programs find their shipped files: beside themselves in a build tree, in
// share/kt7200-ostra/ when installed with the program in bin/.

#include "common/program_data.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace kt::common {
namespace {

namespace fs = std::filesystem;

TEST(ProgramData, BesideTheProgramFirstThenTheInstalledFolder) {
    struct Case {
        bool beside, installed;
        const char* expected; // relative to the prefix
    };
    const Case cases[] = {
        {true, false, "bin/CmdFormat.ini"},
        {false, true, "share/kt7200-ostra/CmdFormat.ini"},
        {true, true, "bin/CmdFormat.ini"},   // a build tree wins over an older installation
        {false, false, "bin/CmdFormat.ini"}, // the message names the program's folder
    };
    const fs::path prefix = ::kt::testing::TempPath("program-data");
    for (const Case& c : cases) {
        fs::remove_all(prefix);
        fs::create_directories(prefix / "bin");
        fs::create_directories(prefix / "share/kt7200-ostra");
        if (c.beside) std::ofstream(prefix / "bin/CmdFormat.ini") << "beside";
        if (c.installed) std::ofstream(prefix / "share/kt7200-ostra/CmdFormat.ini") << "installed";

        // The desktop program hands over its folder with a trailing separator.
        for (const std::string& folder :
             {(prefix / "bin").string(), (prefix / "bin").string() + "/"}) {
            EXPECT_EQ(ProgramDataPath(folder, "CmdFormat.ini"), prefix / c.expected)
                << "beside " << c.beside << ", installed " << c.installed << ", folder " << folder;
        }
    }
    fs::remove_all(prefix);
}

} // namespace
} // namespace kt::common
