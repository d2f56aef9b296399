// Program files: a file saved from one slot loads into another, and a damaged file is
// refused with its line number and the reason, giving nothing back.

#include "regulation/program_editor.h"
#include "regulation/program_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace kt::regulation {
namespace {

std::vector<ProgramRow> program(int number) {
    std::vector<ProgramRow> rows;
    for (int l = 0; l < 50; ++l) {
        ProgramRow row = FillerRow(number, l);
        row.Val = 300.0 + l;
        row.Time = 10;
        row.Mode = 3;
        row.NextProgNum = number;
        row.NextProgLine = l + 1 < 50 ? l + 1 : 0;
        row.StateImage = kStateImageTarget;
        rows.push_back(row);
    }
    return rows;
}

const std::string kHeader =
    "PROGRAMNUM,LINENUM,VAL,TIME,MODE,NEXTPROGNUM,NEXTPROGLINE,STATEIMAGE,ISCHANGED\r\n";

TEST(ProgramFileTest, ASavedProgramLoadsIntoAnotherSlotWithItsOwnJumpsFollowing) {
    std::vector<ProgramRow> saved = program(3);
    saved[10].NextProgNum = 3;
    saved[10].NextProgLine = 0;
    saved[20].NextProgNum = 5;
    saved[30].Val = std::nan(""); // a cleared line is saved as NAN...
    const std::string path = ::testing::TempDir() + "prg3.csv";
    std::string error;
    ASSERT_TRUE(SaveProgramFile(path, saved, error)) << error;
    const ProgramFileResult file = LoadProgramFile(path);
    ASSERT_TRUE(file.ok) << file.error;

    ProgramEditor editor;
    std::vector<ProgramRow> slot7 = program(7);
    slot7[30].Val = 1.5; // ...and leaves the line it lands on alone
    editor.StoreProgram(7, slot7, {});
    ASSERT_TRUE(editor.LoadFile(7, file.rows, error)) << error;
    const std::vector<ProgramRow>& rows = editor.Slot(7).rows;
    EXPECT_EQ(rows[10].NextProgNum, 7);
    EXPECT_EQ(rows[10].NextProgLine, 0);
    EXPECT_EQ(rows[20].NextProgNum, 15) << "a jump to another program becomes program 15";
    EXPECT_EQ(rows[30].Val, 1.5);
    EXPECT_FALSE(rows[30].IsChanged);
    EXPECT_EQ(rows[5].ProgramNum, 7);
    EXPECT_TRUE(rows[5].IsChanged);
    EXPECT_EQ(rows[5].StateImage, -1) << "no mark until written";
    EXPECT_EQ(editor.Unwritten(7), 49);
    std::filesystem::remove(path);
}

TEST(ProgramEditorTest, EditsMarkTheLineAndOutOfRangeValuesAreRefused) {
    ProgramEditor editor;
    std::vector<ProgramRow> rows;
    for (int l = 0; l < 50; ++l)
        rows.push_back(FillerRow(4, l));
    editor.StoreProgram(4, rows, {});
    std::string error;
    ASSERT_TRUE(editor.Edit(4, 7, ProgramColumn::Mode, 3, error));
    const ProgramRow& row = editor.Slot(4).rows[7];
    EXPECT_TRUE(row.IsChanged);
    EXPECT_EQ(row.Val, 0) << "an empty line starts as an idle step to the next line";
    EXPECT_EQ(row.NextProgNum, 4);
    EXPECT_EQ(row.NextProgLine, 8);
    EXPECT_EQ(editor.Unwritten(4), 1);
    struct Case {
        ProgramColumn column;
        double value;
    } refused[] = {{ProgramColumn::Mode, 1},        {ProgramColumn::Time, 65536},
                   {ProgramColumn::Time, 1.5},      {ProgramColumn::NextProgNum, 16},
                   {ProgramColumn::NextProgLine, -1}, {ProgramColumn::Val, 1e39},
                   {ProgramColumn::LineNum, 3}};
    for (const Case& c : refused) {
        EXPECT_FALSE(editor.Edit(4, 9, c.column, c.value, error)) << int(c.column);
        EXPECT_FALSE(editor.Slot(4).rows[9].IsChanged);
    }
    ASSERT_TRUE(editor.Edit(4, 7, ProgramColumn::Mode, 3, error));
    EXPECT_EQ(editor.Unwritten(4), 1) << "the same value changes nothing";
}

TEST(ProgramFileTest, AFileIsRefusedUnlessItHasAsManyRowsAsTheProgram) {
    ProgramEditor editor; // program 2 not read: no rows
    std::string error;
    EXPECT_FALSE(editor.LoadFile(2, program(2), error));
    EXPECT_EQ(error, "records count in file must be equal 0.");
}

TEST(ProgramFileTest, DamagedFilesAreRefusedWithTheLineAndTheReason) {
    const std::string good = "3,0,290.5,10,3,3,1,117,1\r\n";
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {"PROGRAMNUM,LINENUM,VAL\r\n" + good, "column TIME is missing"},
        {"PROGRAMNUM,LINENUM,VAL,TIME,MODE,NEXTPROGNUM,NEXTPROGLINE,STATEIMAGE,ISCHANGED,X\r\n",
         "unknown column \"X\""},
        {kHeader + good + "3,1,abc,10,3,3,1,117,1\r\n", "line 3: VAL is not a number: \"abc\""},
        {kHeader + "16,0,290,10,3,3,1,117,1\r\n", "line 2: PROGRAMNUM must be 0..15: 16"},
        {kHeader + "3,1,290,10,3,3,1,117,1\r\n", "line 2: LINENUM must be 0"},
        {kHeader + "3,0,290,70000,3,3,1,117,1\r\n", "line 2: TIME must be 0..65535 s: 70000"},
        {kHeader + "3,0,290,10,1,3,1,117,1\r\n", "line 2: MODE 1 is not a mode"},
        {kHeader + "3,0,290,10,3,16,1,117,1\r\n", "line 2: NEXTPROGNUM must be 0..15: 16"},
        {kHeader + "3,0,290,10,3,3,50,117,1\r\n", "line 2: NEXTPROGLINE must be 0..49: 50"},
        {kHeader + "3,0,290,10,3,3,1,117,2\r\n", "line 2: ISCHANGED must be 0 or 1"},
        {kHeader + "3,0,inf,10,3,3,1,117,1\r\n", "line 2: VAL is not a number: \"inf\""},
        {kHeader + "3,0,2.5,1.5,3,3,1,117,1\r\n", "line 2: TIME is not a whole number"},
        {kHeader + "3,0,1e39,10,3,3,1,117,1\r\n", "line 2: VAL is beyond a 32-bit float"},
    };
    for (const Case& c : cases) {
        const ProgramFileResult result = ParseProgramCsv(c.text);
        EXPECT_FALSE(result.ok) << c.text;
        EXPECT_TRUE(result.rows.empty());
        EXPECT_EQ(result.error.substr(0, c.error.size()), c.error) << result.error;
    }
    // A cleared line's filler is no error.
    EXPECT_TRUE(ParseProgramCsv(kHeader + "3,0,NAN,65535,15,15,255,-1,1\r\n").ok);
}

TEST(ProgramFileTest, AValueThatSavesAsTheSkipMarkReadsAsTheSkipMark) {
    // 65535.001 is the float 65535: saved again, it would come back as a cleared line.
    const ProgramFileResult result = ParseProgramCsv(kHeader + "3,0,65535.001,10,3,3,1,117,1\r\n");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.rows[0].Val, kSkipRowValue);
    const ProgramFileResult reread = ParseProgramCsv(FormatProgramCsv(result.rows));
    ASSERT_TRUE(reread.ok) << reread.error;
    EXPECT_EQ(reread.rows[0].Val, kSkipRowValue);
}

} // namespace
} // namespace kt::regulation
