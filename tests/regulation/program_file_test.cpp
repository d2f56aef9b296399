// Program files: a file saved from one slot loads into another, and a damaged file is
// refused with its line number and the reason, giving nothing back.

#include "regulation/program_editor.h"
#include "regulation/program_file.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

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
    // Three kinds of line to follow through the load: a jump within the program, a jump to another
    // program, and a cleared line.
    saved[10].NextProgNum = 3;
    saved[10].NextProgLine = 0;
    saved[20].NextProgNum = 5;
    saved[30].Val = std::nan(""); // a cleared line is saved as NAN...
    const std::string path = ::kt::testing::TempPath("prg3.csv").string();
    std::string error;
    ASSERT_TRUE(SaveProgramFile(path, saved, error)) << error;
    const ProgramFileResult file = LoadProgramFile(path);
    ASSERT_TRUE(file.ok) << file.error;

    ProgramEditor editor;
    std::vector<ProgramRow> slot7 = program(7);
    slot7[30].Val = 1.5; // ...and leaves the line it lands on alone
    // The slot must hold its 50 rows before the load, because LoadFile compares the file's row
    // count with the slot's.
    editor.StoreProgram(7, slot7, {});
    ASSERT_TRUE(editor.LoadFile(7, file.rows, error)) << error;
    const std::vector<ProgramRow>& rows = editor.Slot(7).rows;
    // Jumps to the file's own program, 3, now point to slot 7, so the loaded program still runs
    // within itself.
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
    // The empty last argument reports no failures, so these lines count as read and empty, which
    // makes them editable.
    editor.StoreProgram(4, rows, {});
    std::string error;
    ASSERT_TRUE(editor.Edit(4, 7, ProgramColumn::Mode, 3, error));
    const ProgramRow& row = editor.Slot(4).rows[7];
    EXPECT_TRUE(row.IsChanged);
    EXPECT_EQ(row.Val, 0) << "an empty line starts as an idle step to the next line";
    EXPECT_EQ(row.NextProgNum, 4);
    EXPECT_EQ(row.NextProgLine, 8);
    EXPECT_EQ(editor.Unwritten(4), 1);
    // Each value is just outside what its column can hold: 65536 is one above a 16-bit time, 16
    // one above the last program, and 1e39 above the largest 32-bit float, about 3.4e38. A line
    // number is no value to edit, even a valid one.
    struct Case {
        ProgramColumn column;
        double value;
    } refused[] = {{ProgramColumn::Mode, 1},          {ProgramColumn::Time, 65536},
                   {ProgramColumn::Time, 1.5},        {ProgramColumn::NextProgNum, 16},
                   {ProgramColumn::NextProgLine, -1}, {ProgramColumn::Val, 1e39},
                   {ProgramColumn::LineNum, 3}};
    for (const Case& c : refused) {
        EXPECT_FALSE(editor.Edit(4, 9, c.column, c.value, error)) << int(c.column);
        // A refused edit must leave the line unmarked, or it would later be written to the
        // controller with its filler.
        EXPECT_FALSE(editor.Slot(4).rows[9].IsChanged);
    }
    ASSERT_TRUE(editor.Edit(4, 7, ProgramColumn::Mode, 3, error));
    EXPECT_EQ(editor.Unwritten(4), 1) << "the same value changes nothing";
}

TEST(ProgramFileTest, AFileIsRefusedUnlessItHasAsManyRowsAsTheProgram) {
    ProgramEditor editor; // program 2 not read: no rows
    std::string error;
    // The 50 rows are good in themselves; only the count is wrong, since the slot has none.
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
        {kHeader + good + "3,1,abc,10,3,3,1,117,1\r\n",
         "line 3: program 3, line 1, VAL: \"abc\" is not a number"},
        {kHeader + "3,0,\"1.000,5\",10,3,3,1,117,1\r\n",
         "line 2: program 3, line 0, VAL: \"1.000,5\" is not a number"},
        {kHeader + "x,0,290,10,3,3,1,117,1\r\n", "line 2: PROGRAMNUM: \"x\" is not a whole number"},
        {kHeader + "16,0,290,10,3,3,1,117,1\r\n", "line 2: PROGRAMNUM must be 0..15: 16"},
        {kHeader + "3,1,290,10,3,3,1,117,1\r\n", "line 2: LINENUM must be 0"},
        {kHeader + "3,0,290,70000,3,3,1,117,1\r\n",
         "line 2: program 3, line 0, TIME must be 0..65535 s: 70000"},
        {kHeader + "3,0,290,10,1,3,1,117,1\r\n", "line 2: MODE 1 is not a mode"},
        {kHeader + "3,0,290,10,3,16,1,117,1\r\n", "line 2: NEXTPROGNUM must be 0..15: 16"},
        {kHeader + "3,0,290,10,3,3,50,117,1\r\n", "line 2: NEXTPROGLINE must be 0..49: 50"},
        {kHeader + "3,0,290,10,3,3,1,117,2\r\n", "line 2: ISCHANGED must be 0 or 1"},
        {kHeader + "3,0,inf,10,3,3,1,117,1\r\n",
         "line 2: program 3, line 0, VAL: \"inf\" is not a number"},
        {kHeader + "3,0,2.5,1.5,3,3,1,117,1\r\n",
         "line 2: program 3, line 0, TIME: \"1.5\" is not a whole number"},
        {kHeader + "3,0,1e39,10,3,3,1,117,1\r\n",
         "line 2: program 3, line 0, VAL is beyond a 32-bit float"},
    };
    for (const Case& c : cases) {
        const ProgramFileResult result = ParseProgramCsv(c.text);
        EXPECT_FALSE(result.ok) << c.text;
        // Not even the valid rows ahead of the bad one are handed back, so a caller cannot load
        // half a program.
        EXPECT_TRUE(result.rows.empty());
        // Only the beginning is compared, so a message may go on with more detail after the
        // expected text.
        EXPECT_EQ(result.error.substr(0, c.error.size()), c.error) << result.error;
    }
    // A cleared line's filler is no error.
    EXPECT_TRUE(ParseProgramCsv(kHeader + "3,0,NAN,65535,15,15,255,-1,1\r\n").ok);
}

TEST(ProgramFileTest, ValuesAreReadAsTypedWithEitherDecimalSeparator) {
    // The comma inside the number has to be quoted. Bare, it would split 300,5 into two columns
    // and shift the rest of the row.
    const ProgramFileResult comma = ParseProgramCsv(kHeader + "3,0,\"300,5\",10,3,3,1,117,1\r\n");
    ASSERT_TRUE(comma.ok) << comma.error;
    EXPECT_EQ(comma.rows[0].Val, 300.5);
    const ProgramFileResult point = ParseProgramCsv(kHeader + "3,0,300.5,10,3,3,1,117,1\r\n");
    ASSERT_TRUE(point.ok) << point.error;
    EXPECT_EQ(point.rows[0].Val, 300.5);
}

TEST(ProgramFileTest, TheShippedExampleLoadsWithOrWithoutAByteOrderMark) {
    // A file saved again from a spreadsheet may come back with a UTF-8 byte-order mark.
    const ProgramFileResult plain = LoadProgramFile(KT_DATA_DIR "/examples/program-steps.csv");
    ASSERT_TRUE(plain.ok) << plain.error;
    ASSERT_EQ(plain.rows.size(), kProgramLines);
    EXPECT_EQ(plain.rows[0].Val, 300);
    EXPECT_EQ(plain.rows[3].Mode, 7) << "the program stops at its fourth line";
    const std::string path = ::kt::testing::TempPath("program-bom.csv").string();
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before it is loaded.
    std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBF" << FormatProgramCsv(plain.rows);
    const ProgramFileResult marked = LoadProgramFile(path);
    ASSERT_TRUE(marked.ok) << marked.error;
    EXPECT_EQ(marked.rows.size(), kProgramLines);
    // The byte-order mark sits directly before PROGRAMNUM. If it were kept, the first heading
    // would not be recognised and this column would be lost.
    EXPECT_EQ(marked.rows[0].ProgramNum, 3);
    std::filesystem::remove(path);
}

TEST(ProgramFileTest, MoreRowsThanAProgramHasLinesAreRefused) {
    std::string text = kHeader;
    // Line numbers from 50 up are out of range too, yet the error names the row count, which is
    // the more useful of the two.
    for (int l = 0; l < 150; ++l)
        text += "3," + std::to_string(l) + ",290,10,3,3,1,117,1\r\n";
    const ProgramFileResult result = ParseProgramCsv(text);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "the file has 150 program lines; a program has 50");
    // One row short is refused as well, so the count must match exactly; an empty text means that
    // there is no problem.
    EXPECT_EQ(RecordsCountProblem(49, kProgramLines), "records count in file must be equal 50.");
    EXPECT_EQ(RecordsCountProblem(50, kProgramLines), "");
}

TEST(ProgramFileTest, AHugeFileIsRefusedAsTooLargeBeforeItIsRead) {
    const std::string path = ::kt::testing::TempPath("huge-prg.csv").string();
    {
        std::ofstream out(path, std::ios::binary);
        // Heading and rows are well formed, so no syntax error can be the reason for the refusal.
        out << kHeader;
        const std::string row = "3,0,290,10,3,3,1,117,1\r\n";
        for (int i = 0; i < 150000; ++i) // about 3.5 MB
            out << row;
    }
    const ProgramFileResult result = LoadProgramFile(path);
    EXPECT_FALSE(result.ok);
    // 150000 rows would also be refused for their number. The wording proves that the size was the
    // reason.
    EXPECT_NE(result.error.find("too large"), std::string::npos) << result.error;
    std::filesystem::remove(path);
}

TEST(ProgramEditorTest, UnreadLinesHoldNoValueToEditOrSaveUntilReadOrLoaded) {
    ProgramEditor editor;
    std::vector<ProgramRow> rows;
    // One entry for each row: an empty text means that the line was read, any other says why it
    // was not.
    std::vector<std::string> failures(50);
    for (int l = 0; l < 50; ++l)
        rows.push_back(FillerRow(4, l));
    failures[3] = failures[7] = "read: no answer";
    editor.StoreProgram(4, rows, failures);
    EXPECT_EQ(editor.UnreadLines(4), (std::vector<int>{3, 7}));
    EXPECT_EQ(LineList(editor.UnreadLines(4)), "3, 7");

    std::string error;
    // 300 would be accepted on a line that had been read, so the refusal comes from the missing
    // read alone. Editing it would mix the new value with fields that are only placeholders.
    EXPECT_FALSE(editor.Edit(4, 3, ProgramColumn::Val, 300, error));
    EXPECT_NE(error.find("not read"), std::string::npos) << error;
    EXPECT_FALSE(editor.Slot(4).rows[3].IsChanged);

    ProgramRow read = FillerRow(4, 3);
    read.Mode = 0;
    editor.StoreLine(4, read);
    EXPECT_EQ(editor.UnreadLines(4), std::vector<int>{7});

    std::vector<ProgramRow> file = program(4);
    ASSERT_TRUE(editor.LoadFile(4, file, error)) << error;
    EXPECT_TRUE(editor.UnreadLines(4).empty()) << "a loaded row holds the file's values";
}

TEST(ProgramFileTest, AValueThatSavesAsTheSkipMarkReadsAsTheSkipMark) {
    // 65535.001 is the float 65535: saved again, it would come back as a cleared line.
    const ProgramFileResult result = ParseProgramCsv(kHeader + "3,0,65535.001,10,3,3,1,117,1\r\n");
    // Neighbouring 32-bit floats near 65535 are about 0.004 apart, so the extra 0.001 is rounded
    // away. Rounding at the first reading gives the same row before and after a save.
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.rows[0].Val, kSkipRowValue);
    const ProgramFileResult reread = ParseProgramCsv(FormatProgramCsv(result.rows));
    ASSERT_TRUE(reread.ok) << reread.error;
    EXPECT_EQ(reread.rows[0].Val, kSkipRowValue);
}

} // namespace
} // namespace kt::regulation
