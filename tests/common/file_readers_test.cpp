// Every reader of a file in the core, given a folder or a missing file where it expects a
// file: a result with a reason, never an exception.

#include "common/atomic_file.h"
#include "common/ini_file.h"
#include "regulation/program_file.h"
#include "terminal/command_catalogue.h"
#include "terminal/macro_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <unistd.h>

namespace kt::common {
namespace {

namespace fs = std::filesystem;

// Runs several file readers of the core through the same two bad paths, a folder and a file that
// does not exist. The readers report failure in different ways, so a small function for each one
// turns its result into a ReadOutcome. The test then loops over readers and paths and expects a
// refusal with a fitting reason and no exception. A new reader joins by adding an entry to the
// table.
struct ReadOutcome {
    bool ok = true;
    std::string error;
};

struct Reader {
    const char* name;
    std::function<ReadOutcome(const fs::path&)> read;
};

const Reader kReaders[] = {
    {"ReadWholeFile",
     [](const fs::path& path) {
         std::string content = "kept", error;
         // Values in braces are evaluated from left to right, so the read has filled error before
         // it is copied into the outcome. Turning the two round would lose the reason.
         ReadOutcome outcome{common::ReadWholeFile(path, content, error), error};
         if (content != "kept") outcome.error += " (the content was overwritten)";
         return outcome;
     }},
    {"IniFile::Load",
     [](const fs::path& path) {
         common::IniFile ini;
         std::string error;
         return ReadOutcome{ini.Load(path, error), error};
     }},
    {"TCommands::Load",
     [](const fs::path& path) {
         terminal::TCommands catalogue;
         const terminal::CatalogueLoadResult result = catalogue.Load(path);
         // This loader returns warnings instead of an error text, so the first warning stands for
         // the reason, and an empty list gives an empty reason that fails the test.
         return ReadOutcome{result.loaded,
                            result.warnings.empty() ? std::string() : result.warnings.front()};
     }},
    {"OpenMacroFile",
     [](const fs::path& path) {
         const terminal::MacroFileResult result = terminal::OpenMacroFile(path);
         return ReadOutcome{result.ok, result.error};
     }},
    {"LoadProgramFile",
     [](const fs::path& path) {
         const regulation::ProgramFileResult result = regulation::LoadProgramFile(path.string());
         return ReadOutcome{result.ok, result.error};
     }},
};

TEST(FileReadersTest, AFolderOrAMissingFileGivesAReasonInsteadOfAnException) {
    const fs::path folder =
        fs::temp_directory_path() / ("kt7200-readers-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // For the missing file the expected reason is just its name, because the wording may differ
    // between readers; for the folder all of them must use the same sentence.
    const struct {
        fs::path path;
        const char* reason;
    } cases[] = {
        {folder, "it is a folder, not a file"},
        {folder / "missing.txt", "missing.txt"},
    };
    for (const Reader& reader : kReaders) {
        for (const auto& c : cases) {
            ReadOutcome outcome;
            // The names of the reader and the path go into each message, since one test covers
            // every combination and a bare failure would not tell which one broke.
            ASSERT_NO_THROW(outcome = reader.read(c.path)) << reader.name << " " << c.path;
            EXPECT_FALSE(outcome.ok) << reader.name << " " << c.path;
            EXPECT_NE(outcome.error.find(c.reason), std::string::npos)
                << reader.name << ": " << outcome.error;
        }
    }
    fs::remove_all(folder);
}

} // namespace
} // namespace kt::common
