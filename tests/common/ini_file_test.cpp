// The settings file keeps what the program stored in it: a value written and read back is
// the same value, files of earlier versions still read as they did, and a file far larger
// than any settings file is refused without being read.

#include "common/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace kt::common {
namespace {

namespace fs = std::filesystem;

TEST(IniFileTest, AValueWrittenAndReadBackIsTheSameValue) {
    const char* values[] = {
        "/tmp/my dir ",   // a folder name ending in a blank
        " leading",       //
        "\ttabbed\t",     //
        "   ",            // blanks only
        "\"quoted\"",     // quotes of its own
        "\" half quoted", // a quote at one end and a blank at the other
        "'single' ",      //
        "",               //
        "plain value",    //
    };
    for (const char* value : values) {
        common::IniFile written;
        written.Set("Folders", "InitialDir", value);
        IniFile read;
        read.Parse(written.Text());
        EXPECT_EQ(read.Value("Folders", "InitialDir"), std::string(value))
            << "written as: " << written.Text();
        EXPECT_TRUE(read.Warnings().empty());
    }
}

TEST(IniFileTest, FilesOfEarlierVersionsReadAsBefore) {
    common::IniFile ini;
    ini.Parse("[Folders]\r\n"
              "InitialDir = /tmp/dir  \r\n"
              "Quoted=\"/tmp/dir \"\r\n"
              "Twice=\"\"x\"\"\r\n");
    EXPECT_EQ(ini.Value("folders", "initialdir"), "/tmp/dir");
    EXPECT_EQ(ini.Value("Folders", "Quoted"), "/tmp/dir ");
    EXPECT_EQ(ini.Value("Folders", "Twice"), "\"x\"");

    // Unchanged values are written back so that the same values read again.
    IniFile again;
    again.Parse(ini.Text());
    for (const char* key : {"InitialDir", "Quoted", "Twice"})
        EXPECT_EQ(again.Value("Folders", key), ini.Value("Folders", key)) << key;
}

// A file near the size limit with as many names as it holds: each name was once looked
// for among all earlier ones, which kept the program busy for minutes.
TEST(IniFileTest, AFileOfManyNamesReadsWholeAndTheFirstOfTwinsCounts) {
    constexpr int kNames = 40000;
    std::string text;
    for (int i = 0; i < kNames; ++i)
        text += "[s" + std::to_string(i) + "]\n";
    text += "[Keys]\n";
    for (int i = 0; i < kNames; ++i)
        text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    text += "K7=again\n[S5]\nlate=1\n";
    ASSERT_LT(text.size(), common::kIniReadLimitBytes);

    common::IniFile ini;
    ini.Parse(text);
    EXPECT_EQ(ini.Sections().size(), kNames + 1u);
    EXPECT_EQ(ini.Keys("keys").size(), std::size_t(kNames));
    EXPECT_EQ(ini.Value("Keys", "k7"), "7");
    EXPECT_EQ(ini.Value("Keys", "k39999"), "39999");
    EXPECT_EQ(ini.Value("s5", "late"), "1");
}

TEST(IniFileTest, SectionsAfterARemovedOneAreStillFound) {
    common::IniFile ini;
    ini.Parse("[A]\nk=a\n[B]\nk=b\n[C]\nk=c\n");
    EXPECT_TRUE(ini.RemoveSection("b"));
    EXPECT_FALSE(ini.HasSection("B"));
    EXPECT_EQ(ini.Value("c", "K"), "c");
    ini.Set("B", "k", "new");
    ini.Set("C", "k", "changed");
    EXPECT_EQ(ini.Text(), "[A]\nk=a\n\n[C]\nk=changed\n\n[B]\nk=new\n");
}

TEST(IniFileTest, AFileAboveTheSettingsLimitIsRefusedAndTheHeldValuesStay) {
    const fs::path path =
        fs::temp_directory_path() / ("kt-ini-limit-" + std::to_string(getpid()) + ".ini");
    {
        std::ofstream out(path, std::ios::binary);
        out << "[Folders]\nInitialDir=/tmp\n";
    }
    common::IniFile ini;
    std::string error;
    ini.Set("Folders", "InitialDir", "/held");

    fs::resize_file(path, common::kIniReadLimitBytes + 1);
    EXPECT_FALSE(ini.Load(path, error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    EXPECT_EQ(ini.Value("Folders", "InitialDir"), "/held");

    fs::resize_file(path, kIniReadLimitBytes);
    EXPECT_TRUE(ini.Load(path, error)) << error;
    EXPECT_EQ(ini.Value("Folders", "InitialDir"), "/tmp");
    fs::remove(path);
}

} // namespace
} // namespace kt::common
