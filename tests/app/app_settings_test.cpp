// The program's settings file and the start-up check of an unfinished installation.

#include "app/app_settings.h"
#include "app/install_check.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kt {
namespace {

namespace fs = std::filesystem;

// Tests reading and writing of settings and the judging of an installation log, using a folder on
// disk named after the running test, so that tests running side by side do not share one. SetUp
// only removes that folder; PrepareDataFolder or writeLog creates it when a test needs it.
// `folder` ends in a slash, and paths are built by appending to it.
class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder =
            ::kt::testing::TempPath(std::string("data-") +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name())
                .string() +
            "/";
        fs::remove_all(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    void writeLog(const std::string& text) {
        fs::create_directories(folder + "update");
        // Opening the file truncates it, so each call replaces the previous log. The unnamed
        // stream closes at the end of the statement, which puts the text on disk before the check
        // reads it.
        std::ofstream(folder + "update/install.log") << text;
        std::ofstream(folder + "update/setup.bin") << "x";
    }

    std::string folder;
};

TEST_F(DataFolderTest, FirstStartCreatesTheFolderAndDefaults) {
    std::string error;
    ASSERT_TRUE(app::PrepareDataFolder(folder, error)) << error;
    const std::string path = folder + app::kSettingsFileName;
    ASSERT_TRUE(fs::exists(path));
    // The file starts out empty: the defaults below come from Read() finding no keys, not from
    // values written at the first start.
    EXPECT_EQ(fs::file_size(path), 0u);

    common::IniFile ini;
    ASSERT_TRUE(ini.Load(path, error)) << error;
    const app::AppSettings settings = app::AppSettings::Read(ini, folder);
    EXPECT_EQ(settings.serialBaudIndex, 1);
    EXPECT_EQ(settings.groupBarWidth, 200);
    EXPECT_EQ(settings.chartPoints, 200);
    EXPECT_EQ(settings.macroPath, folder + "Command/");
    EXPECT_TRUE(settings.toolBarVisible);
}

TEST_F(DataFolderTest, SettingsRoundTripAndBadValuesFallBack) {
    app::AppSettings settings;
    settings.groupBarWidth = 260;
    settings.serialBaudIndex = 4;
    settings.groupBarVisible = false;
    // The comma and the spaces inside a value have to come back unchanged.
    settings.macroPath = "/tmp/macros, with comma/";
    settings.serviceAccessCode = "a b1";
    settings.walkTimeoutMs = 30;
    common::IniFile ini;
    settings.Write(ini);
    const app::AppSettings back = app::AppSettings::Read(ini, folder);
    EXPECT_EQ(back.groupBarWidth, 260);
    EXPECT_EQ(back.serialBaudIndex, 4);
    EXPECT_FALSE(back.groupBarVisible);
    EXPECT_EQ(back.macroPath, "/tmp/macros, with comma/");
    EXPECT_EQ(back.serviceAccessCode, "a b1");
    EXPECT_EQ(back.walkTimeoutMs, 30);

    // These overwrite good values with a word, an index that is too high, a code of five
    // characters and a negative time. Read() must return the defaults, such as 200 and 1, not the
    // 260 and 4 written before.
    ini.Set("ProgramParams", "GroupBar.Width", "wide");
    ini.Set("ProgramParams", "cbSerialBaud.ItemIndex", "9");
    ini.Set("Service", "AccessCode", "12345"); // the controller takes exactly four
    ini.Set("RS485", "WalkTimeoutMs", "-5");
    const app::AppSettings fallback = app::AppSettings::Read(ini, folder);
    EXPECT_EQ(fallback.groupBarWidth, 200);
    EXPECT_EQ(fallback.serialBaudIndex, 1);
    EXPECT_EQ(fallback.serviceAccessCode, app::kDefaultServiceAccessCode);
    EXPECT_EQ(fallback.walkTimeoutMs, 0) << "a bad fixed time-out falls back to the derived one";
}

TEST_F(DataFolderTest, UnfinishedInstallationIsJudgedFromItsLog) {
    using Action = app::InstallCheck::Action;
    struct Case {
        const char* log;
        Action action;
        // Without a Company line in the log a built-in name is expected.
        const char* company;
    };
    // The check is given 1.2.3 as the version. A finished state leads to removal, a started one
    // with the same version to nothing, and a started one with 0.0.9 to the question. The last
    // case differs from that one in its File, which climbs out of the update folder: it must be
    // removed, never offered as an installer.
    const Case cases[] = {
        {"[Ver]\nVersion=0.0.9\nState=Ok\nFile=setup.bin\n", Action::RemoveUpdateFolder, "Norwel"},
        {"[Ver]\nVersion=1.2.3\nState=Started\nFile=setup.bin\n", Action::Nothing, "Norwel"},
        {"[Ver]\nVersion=0.0.9\nState=Started\nFile=setup.bin\nCompany=Acme\n",
         Action::AskToContinue, "Acme"},
        {"[Ver]\nVersion=0.0.9\nState=Started\nFile=../../bin/sh\n", Action::RemoveUpdateFolder,
         "Norwel"},
    };
    for (const Case& c : cases) {
        writeLog(c.log);
        const app::InstallCheck check = app::CheckUnfinishedInstallation(folder, "1.2.3");
        EXPECT_EQ(check.action, c.action) << c.log;
        EXPECT_EQ(check.companyName, c.company) << c.log;
        if (c.action == Action::AskToContinue) {
            EXPECT_EQ(check.installer, folder + "update/setup.bin");
        }
    }
    EXPECT_TRUE(app::RemoveUpdateFolder(folder + "update/"));
    EXPECT_FALSE(fs::exists(folder + "update"));
    // With the log gone there is nothing left to judge, so a later start stays quiet.
    EXPECT_EQ(app::CheckUnfinishedInstallation(folder, "1.2.3").action, Action::Nothing);
}

} // namespace
} // namespace kt
