// Macro files: the seven-column CSV, the upgrade of four-column files and the conversion
// of old ini command files.

#include "common/atomic_file.h"
#include "terminal/macro_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace kt::terminal {
namespace {

namespace fs = std::filesystem;

// Gives the file tests a folder of their own, made before a test and removed after it, with
// helpers that write and read whole files. The tests take macro text along three paths: parsing it
// in memory, opening a file, which rewrites an old four-column file in place, and converting an
// ini command file into a csv that is then opened. Checks look at the rows returned and often at
// the bytes left on disk too, because opening a file can change it.
class MacroFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run side by side out of one another's
        // folder.
        folder = fs::temp_directory_path() /
                 ("kt-macro-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    void write(const fs::path& path, const std::string& text) {
        std::string error;
        ASSERT_TRUE(common::WriteFileAtomically(path, text, error)) << error;
    }
    std::string read(const fs::path& path) {
        std::string text, error;
        // ASSERT needs a function returning void, so a failed read is recorded here and the
        // calling test goes on.
        EXPECT_TRUE(common::ReadWholeFile(path, text, error)) << error;
        return text;
    }

    fs::path folder;
};

bool sameRow(const MacroRow& a, const MacroRow& b) {
    // Doubles are compared exactly. That works because the values the tests use, such as 301.25,
    // -0.5 and 0.75, have exact binary forms.
    return a.caption == b.caption && a.command == b.command && a.checked == b.checked &&
           a.timeMs == b.timeMs && a.param == b.param && a.condition == b.condition &&
           a.value == b.value;
}

TEST_F(MacroFileTest, TheShippedExampleReadsWithOrWithoutAByteOrderMark) {
    const std::string text = read(KT_DATA_DIR "/examples/macro-status.csv");
    for (const std::string& file : {text, "\xEF\xBB\xBF" + text}) {
        const MacroFileResult result = ParseMacroCsv(file);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_TRUE(result.warnings.empty());
        ASSERT_EQ(result.rows.size(), 3u);
        EXPECT_EQ(result.rows[0].command, "04");
        EXPECT_TRUE(result.rows[2].checked);
    }
}

TEST_F(MacroFileTest, RowsSurviveAWriteAndARead) {
    const std::vector<MacroRow> rows = {
        {"start, then \"wait\"", "35 00 03 300.5", true, 1500, true, true, 301.25},
        {"", "4B", false, 0, false, false, 0},
        {"line\nbreak", "", true, 10, false, true, -0.5},
    };
    const fs::path path = folder / "m.csv";
    std::string error;
    ASSERT_TRUE(WriteMacroFile(path, rows, error)) << error;
    const std::string text = read(path);
    EXPECT_EQ(text.substr(0, text.find("\r\n")),
              "CAPTION,COMMAND,CHECKED,TIME,PARAM,CONDITION,VALUE");
    // True is written as -1, and a caption with a comma or quotes is quoted with its inner quotes
    // doubled.
    EXPECT_NE(text.find("\"start, then \"\"wait\"\"\",35 00 03 300.5,-1,1500,-1,-1,301.25\r\n"),
              std::string::npos);

    const MacroFileResult result = OpenMacroFile(path);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_FALSE(result.upgraded);
    EXPECT_TRUE(result.warnings.empty());
    ASSERT_EQ(result.rows.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_TRUE(sameRow(result.rows[i], rows[i])) << i;
    EXPECT_FALSE(fs::exists(folder / "m.csv.tmp"));
}

TEST_F(MacroFileTest, FourColumnFileIsUpgradedInPlaceKeepingEveryRow) {
    const fs::path path = folder / "old.csv";
    // The rows differ in what the upgrade must cope with: a comma inside quotes, a blank line, a
    // row that already has seven cells and a last line without a line end.
    write(path, "CAPTION,COMMAND,CHECKED,TIME\r\n"
                "\"a, b\",4B,-1,100\r\n"
                "\r\n"
                "second,46 01,0,2000\r\n"
                "seven,4A,1,5,-1,0,2.5\r\n"
                "last,04,1,7");
    const MacroFileResult result = OpenMacroFile(path);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.upgraded);
    // Short rows gain 0, 0 and an empty VALUE. The blank line, the seven-cell row and the missing
    // final line end stay as they were.
    EXPECT_EQ(read(path), "CAPTION,COMMAND,CHECKED,TIME,PARAM,CONDITION,VALUE\r\n"
                          "\"a, b\",4B,-1,100,0,0,\r\n"
                          "\r\n"
                          "second,46 01,0,2000,0,0,\r\n"
                          "seven,4A,1,5,-1,0,2.5\r\n"
                          "last,04,1,7,0,0,");
    ASSERT_EQ(result.rows.size(), 4u);
    EXPECT_TRUE(sameRow(result.rows[0], {"a, b", "4B", true, 100, false, false, 0}));
    EXPECT_TRUE(sameRow(result.rows[2], {"seven", "4A", true, 5, true, false, 2.5}));
    EXPECT_TRUE(sameRow(result.rows[3], {"last", "04", true, 7, false, false, 0}));

    const MacroFileResult again = OpenMacroFile(path);
    EXPECT_FALSE(again.upgraded);
    EXPECT_EQ(again.rows.size(), 4u);
}

TEST(MacroUpgrade, LeavesAFileWithAQuoteOpenAtTheEndAsItIs) {
    const std::string text = "CAPTION,COMMAND,CHECKED,TIME\nx,4B,0,\"1";
    // Starts as true so that the check below shows the call itself set it to false.
    bool changed = true;
    EXPECT_EQ(UpgradeMacroCsv(text, changed), text);
    EXPECT_FALSE(changed);
}

TEST_F(MacroFileTest, OnlyAnOldMacroFileIsRewrittenWhenOpened) {
    std::string binary;
    // 37 is odd, so i * 37 modulo 256 runs through all 256 byte values in 256 steps; the 3000
    // bytes hold zeros, quotes and line breaks.
    for (int i = 0; i < 3000; ++i)
        binary += static_cast<char>((i * 37) % 256);
    const std::string newMacro = "CAPTION,COMMAND,CHECKED,TIME,PARAM,CONDITION,VALUE\n"
                                 "a,4B,-1,10,0,0,\n";
    struct Case {
        const char* name;
        std::string before;
        bool readable;
        std::string after; // the file once opened; empty: as it was
    };
    const Case cases[] = {
        {"old macro", "CAPTION,COMMAND,CHECKED,TIME\na,4B,-1,10\n", true, newMacro},
        {"new macro", newMacro, true, ""},
        {"other csv", "time,t1,t2,v\n0,298.1,300.2,1.5\n1,298.2,300.1,1.5\n", false, ""},
        {"four columns, other names", "A,B,C,D\n1,2,3,4\n", false, ""},
        {"binary", binary, false, ""},
        {"empty", "", true, ""},
    };
    for (const Case& c : cases) {
        const fs::path path = folder / "file.csv";
        write(path, c.before);
        const MacroFileResult result = OpenMacroFile(path);
        EXPECT_EQ(result.ok, c.readable) << c.name << ": " << result.error;
        EXPECT_EQ(read(path), c.after.empty() ? c.before : c.after) << c.name;
        if (!c.readable) {
            EXPECT_NE(result.error.find("not a macro file"), std::string::npos) << c.name;
        }
    }
}

TEST_F(MacroFileTest, AFileLargerThanAnyMacroIsRefusedBeforeItIsRead) {
    const fs::path path = folder / "huge.csv";
    std::string text = "CAPTION,COMMAND,CHECKED,TIME,PARAM,CONDITION,VALUE\n";
    // The rows added are valid ones, so only the size, 3 MiB or more, gives a reason to refuse.
    while (text.size() < 3 * 1024 * 1024)
        text += "row,4B,0,1,0,0,\n";
    write(path, text);
    const MacroFileResult result = OpenMacroFile(path);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("too large"), std::string::npos) << result.error;
    EXPECT_TRUE(result.rows.empty());
}

TEST_F(MacroFileTest, ATimeBeyondADayRefusesTheFileNamingTheRow) {
    const std::string header = "CAPTION,COMMAND,CHECKED,TIME,PARAM,CONDITION,VALUE\n";
    // 24 * 60 * 60 * 1000 = 86400000 ms is the longest time accepted; the file below goes 1 ms
    // beyond it.
    EXPECT_TRUE(ParseMacroCsv(header + "a,4B,-1,86400000,0,0,\n").ok);
    const MacroFileResult result =
        ParseMacroCsv(header + "a,4B,-1,10,0,0,\nb,03,-1,86400001,0,0,\n");
    EXPECT_FALSE(result.ok);
    // The valid first row is not returned either: one bad time refuses the whole file.
    EXPECT_TRUE(result.rows.empty());
    EXPECT_NE(result.error.find("row 2 (line 3): TIME 86400001"), std::string::npos)
        << result.error;
}

TEST_F(MacroFileTest, DoubtfulCellsAreReadWithWarnings) {
    // The header is in lower case and lacks CAPTION, PARAM and CONDITION. The first row has five
    // cells for four columns, because its unquoted 1,5 splits at the comma.
    const MacroFileResult result = ParseMacroCsv("command,checked,time,value\n"
                                                 "4B,yes,-5,1,5\n"
                                                 "04,TRUE,250.9,abc\n"
                                                 "03,+1,1500,\"0,75\"\n"
                                                 "03,0,1,\"1.000,5\"\n");
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.rows.size(), 4u);
    // CHECKED yes counts as false, TIME -5 becomes 0, and VALUE takes the 1 before the comma; the
    // spare cell 5 adds no warning.
    EXPECT_TRUE(sameRow(result.rows[0], {"", "4B", false, 0, false, false, 1}));
    // 250.9 is cut to 250, not rounded, and without a warning; abc is read as 0 with one.
    EXPECT_TRUE(sameRow(result.rows[1], {"", "04", true, 250, false, false, 0}));
    EXPECT_TRUE(sameRow(result.rows[2], {"", "03", true, 1500, false, false, 0.75}));
    // 1.000,5 holds both a point and a comma, so it gives 0 rather than a guessed number.
    EXPECT_TRUE(sameRow(result.rows[3], {"", "03", false, 1, false, false, 0}));
    // Three missing columns, then "yes", "-5", "abc" and the grouped "1.000,5".
    EXPECT_EQ(result.warnings.size(), 7u);

    EXPECT_FALSE(ParseMacroCsv("A,B\n1,2\n").ok);
    EXPECT_FALSE(OpenMacroFile(folder / "missing.csv").ok);
}

TEST_F(MacroFileTest, ConvertsAnOldIniCommandFile) {
    const fs::path ini = folder / "old.ini";
    // There is no Edit2, but FrameCount=3 still asks for three rows, so the middle one comes out
    // empty.
    write(ini, "[General]\nFrameCount=3\n[Send line]\nEdit1=4B\nEdit_Comm1=settings\n"
               "Edit3=46 01\n");
    const MacroConversionResult result = ConvertOldCommandFile(ini);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.csvPath, folder / "old.csv");
    const MacroFileResult macro = OpenMacroFile(result.csvPath);
    ASSERT_EQ(macro.rows.size(), 3u);
    EXPECT_TRUE(sameRow(macro.rows[0], {"settings", "4B", false, 0, false, false, 0}));
    EXPECT_TRUE(sameRow(macro.rows[1], {"", "", false, 0, false, false, 0}));
    EXPECT_TRUE(sameRow(macro.rows[2], {"", "46 01", false, 0, false, false, 0}));

    // Converting again keeps the rows already there.
    ASSERT_TRUE(ConvertOldCommandFile(ini).ok);
    // The first run added 3 rows and the second adds 3 more behind them: 3 + 3 = 6.
    EXPECT_EQ(OpenMacroFile(result.csvPath).rows.size(), 6u);
}

TEST_F(MacroFileTest, ConversionDefaultsAndRefusals) {
    const fs::path ini = folder / "ten.ini";
    write(ini, "[Send line]\nEdit2=04\n");
    ASSERT_TRUE(ConvertOldCommandFile(ini).ok);
    // Without a FrameCount ten rows are made, although only Edit2 holds a command.
    EXPECT_EQ(OpenMacroFile(folder / "ten.csv").rows.size(), 10u);

    const fs::path notCommands = folder / "other.ini";
    write(notCommands, "[General]\nFrameCount=3\n");
    EXPECT_EQ(ConvertOldCommandFile(notCommands).error, "This file is not a command.");
    EXPECT_FALSE(fs::exists(folder / "other.csv"));

    const fs::path huge = folder / "huge.ini";
    write(huge, "[General]\nFrameCount=2000000000\n[Send line]\n");
    const MacroConversionResult capped = ConvertOldCommandFile(huge);
    ASSERT_TRUE(capped.ok);
    // The count of 2000000000 is cut to 10000 rows, reported by one warning, and the conversion
    // still succeeds.
    EXPECT_EQ(capped.rowsAdded, 10000u);
    EXPECT_EQ(capped.warnings.size(), 1u);
}

TEST_F(MacroFileTest, NewFileNamesStayInsideTheMacroFolder) {
    std::string error;
    EXPECT_EQ(MacroFileInFolder(folder, "new", error), folder / "new.csv");
    EXPECT_EQ(MacroFileInFolder(folder, " run.csv ", error), folder / "run.csv");
    // Names that point outside the folder, name a subfolder or are empty are refused. The
    // backslash is refused too, although Linux allows it in a file name.
    for (const char* bad : {"", "..", "../x.csv", "/tmp/x.csv", "sub/x.csv", "a\\b.csv"}) {
        // Emptied so that a message from the name before cannot satisfy the check below.
        error.clear();
        EXPECT_TRUE(MacroFileInFolder(folder, bad, error).empty()) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST_F(MacroFileTest, AnEmptyRowIsAppendedAndExistingRowsKept) {
    ASSERT_TRUE(AppendEmptyMacroRow(folder / "new.csv").ok);
    write(folder / "old.csv", "CAPTION,COMMAND,CHECKED,TIME\nkeep,4B,-1,10\n");
    const MacroFileResult appended = AppendEmptyMacroRow(folder / "old.csv");
    ASSERT_TRUE(appended.ok);
    // Reread from disk, since the result of the append alone would not prove the row was saved.
    const MacroFileResult reread = OpenMacroFile(folder / "old.csv");
    ASSERT_EQ(reread.rows.size(), 2u);
    EXPECT_EQ(reread.rows[0].command, "4B");
    EXPECT_FALSE(reread.rows[1].checked);
    EXPECT_EQ(ListMacroFiles(folder), (std::vector<std::string>{"new.csv", "old.csv"}));
}

} // namespace
} // namespace kt::terminal
