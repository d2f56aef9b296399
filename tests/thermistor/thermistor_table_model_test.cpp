// The thermistor table window's logic: rows, validity, the line in force, limits,
// marking and the choice "Apply" makes.

#include "fake_thermistor_device.h"
#include "thermistor/thermistor_table_model.h"

#include <gtest/gtest.h>

namespace kt::thermistor {
namespace {

using testing::FakeThermistorDevice;

// Checks how the table model turns calibration flags, range codes and a type's coefficients into
// rows, and how a marked row becomes the choice handed to the page. The channel, typeIndex and the
// two codes are set first, since Show builds the rows from them; SetCurrentRow and MarkCurrentRow
// then move the mark, and Apply reads it. In check, 1 is the marked line, 0 a free one and 2 a row
// that cannot be marked. A line's row index equals its code.
TableValidity AllValid() {
    TableValidity flags;
    flags.fill(true);
    return flags;
}

class TableModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        tables.RefitThermistorModels(0);
        const SThermistorModel& m = tables.ThermistorModels[0];
        // Gives type 4 the curve of catalogue model 0, which the 214.05 K and 220.12 K expected
        // below rest on.
        tables.FitSteinhartHart(4, {m.T1, m.T2, m.T3}, {m.R1, m.R2, m.R3});
    }
    ThermistorTables tables;
    ThermistorTableModel model;
};

TEST_F(TableModelTest, RowsFollowTheLinesWithTwoSeparators) {
    const auto& rows = model.rows();
    EXPECT_EQ(rows[0].check, 2);
    EXPECT_TRUE(rows[0].CMD1D.empty());
    EXPECT_EQ(rows[8].check, 2);
    EXPECT_EQ(rows[1].CMD1D, "01");
    EXPECT_EQ(rows[1].R, 996000);
    EXPECT_EQ(rows[15].CMD1D, "0F");
    EXPECT_EQ(rows[15].R, 232);
    for (const TableRow& row : rows) {
        // Separators have no code, and std::stoi would throw on their empty text.
        if (!row.CMD1D.empty()) {
            EXPECT_EQ(row.NN, std::stoi(row.CMD1D, nullptr, 16) + 1);
        }
    }
}

TEST_F(TableModelTest, MarksTheLineInForce) {
    // Gain 3 with current 1 leads to row 11, in keeping with 8 * 1 + 3.
    model.gainCode = 3;
    model.currentCode = 1;
    model.Show(AllValid(), tables, 0);
    EXPECT_EQ(model.rows()[11].check, 1); // NN 12: R 3718, I 84, PGA 8
    int marked = 0;
    for (const TableRow& row : model.rows())
        marked += row.check == 1;
    EXPECT_EQ(marked, 1);
    EXPECT_FALSE(model.gridEnabled());
}

TEST_F(TableModelTest, UnreadCodesMarkNothing) {
    // Neither code was set, so the model still holds its unread state and no row may pass for the
    // line in force.
    model.Show(AllValid(), tables, 0);
    for (const TableRow& row : model.rows())
        EXPECT_NE(row.check, 1);
}

TEST_F(TableModelTest, ValidityComesFromTheChannelsHalfOfTheBlock) {
    TableValidity flags{};
    flags[16 + 12] = true; // channel 2, code 0C
    // Set before Show, which takes the flags from this channel's 16 entries; index 28 then becomes
    // row 12, while row 11 stays greyed.
    model.channel = 1;
    model.Show(flags, tables, 0);
    EXPECT_EQ(model.caption(), "Channel 2. Thermistor Table");
    EXPECT_TRUE(model.rows()[12].Valid);
    EXPECT_EQ(model.rows()[12].check, 0);
    EXPECT_FALSE(model.rows()[11].Valid);
    EXPECT_EQ(model.rows()[11].check, 2);
}

TEST_F(TableModelTest, ThermistorRowsShowTheLowestTemperature) {
    model.typeIndex = 4;
    model.Show(AllValid(), tables, 0);
    // A thermistor's resistance rises as it cools, so a line's limit is met at its lowest
    // temperature: 996000 Ohm at 214.05 K, and the smaller limit of the next line already at
    // 220.12 K.
    EXPECT_NEAR(model.rows()[1].MIN_T, 214.05, 0.01);
    EXPECT_EQ(model.rows()[1].MAX_T, kNoTemperature);
    EXPECT_NEAR(model.rows()[2].MIN_T, 220.12, 0.01);
}

TEST_F(TableModelTest, PlatinumRowsShowTheHighestTemperature) {
    model.typeIndex = 1;
    model.Show(AllValid(), tables, 0);
    const TableRow& row = model.rows()[12]; // R 1859
    EXPECT_EQ(row.MIN_T, kNoTemperature);
    // Platinum rises with temperature, so here the limit of 1859 Ohm caps the range from above.
    EXPECT_FLOAT_EQ(row.MAX_T, PolyTemperature(tables.TypeCoefficients[1], 1859));
}

TEST_F(TableModelTest, WithoutTheBlockRowsKeepTheirValues) {
    model.typeIndex = 4;
    model.Show(AllValid(), tables, 0);
    const float before = model.rows()[1].MIN_T;
    // An empty optional stands for a block that was not read; temperatures already shown must
    // survive it.
    model.Show(std::nullopt, tables, 0);
    EXPECT_EQ(model.rows()[1].MIN_T, before);
}

TEST_F(TableModelTest, MarkingSkipsInvalidRows) {
    TableValidity flags = AllValid();
    flags[5] = false; // NN 6
    model.gainCode = 3;
    model.currentCode = 1;
    model.Show(flags, tables, 0);
    model.Modify();
    model.SetCurrentRow(5);
    // Refused on the greyed row 5, and the old mark on row 11 must survive the attempt.
    model.MarkCurrentRow();
    EXPECT_EQ(model.rows()[11].check, 1);
    EXPECT_EQ(model.rows()[5].check, 2);
    model.SetCurrentRow(3);
    model.MarkCurrentRow();
    EXPECT_EQ(model.rows()[3].check, 1);
    EXPECT_EQ(model.rows()[11].check, 0);
    EXPECT_EQ(model.rows()[5].check, 2);
}

TEST_F(TableModelTest, ApplySendsTheLineAndSetsTheRange) {
    FakeThermistorDevice device;
    device.validity = AllValid();
    ThermistorPageModel page{&device};
    page.tables = tables;
    page.typeIndex = 4;
    model.typeIndex = 4;
    model.Show(AllValid(), page.tables, 0);
    model.SetCurrentRow(15); // NN 16
    model.MarkCurrentRow();
    const auto choice = model.Apply(0).choice;
    // Asserted, not just expected, because the lines below dereference it.
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->code, 15);
    page.ApplyTableLine(*choice);
    // The write comes first, ahead of any other call the page makes: channel 0, code 15.
    EXPECT_EQ(device.calls.front(), "WriteRangeCode 0 15");
    EXPECT_FLOAT_EQ(page.rangeLimits.lower, model.rows()[15].MIN_T);
}

TEST_F(TableModelTest, ApplyInCelsiusGivesKelvinAndSeparatorsGiveNothing) {
    model.typeIndex = 4;
    // The rows now hold Celsius, about -59.10 for row 1, so Apply needs the same offset to get
    // back to 214.05 K.
    model.Show(AllValid(), tables, -273.15f);
    model.SetCurrentRow(1);
    model.MarkCurrentRow();
    const auto choice = model.Apply(-273.15f).choice;
    ASSERT_TRUE(choice && choice->lowerLimitK);
    EXPECT_NEAR(*choice->lowerLimitK, 214.05, 0.01);
}

// The cursor may rest on any row, a greyed one included; Apply sends the marked line or
// nothing, never the cursor's row.
TEST_F(TableModelTest, ApplySendsTheMarkedLineNeverTheCursorsRow) {
    TableValidity flags = AllValid();
    flags[5] = false; // NN 6
    struct Case {
        const char* what;
        std::optional<TableValidity> validity;
        int marked; // -1: none
        int cursor;
        std::optional<int> sent; // line code
        const char* refusal;
    } cases[] = {
        {"cursor on a greyed row", flags, 3, 5, 3, ""},
        {"cursor on a separator", flags, 12, 8, 12, ""},
        {"nothing marked", flags, -1, 5, std::nullopt, "No line is marked"},
        {"flags never read", std::nullopt, 3, 3, std::nullopt, "could not be read"},
    };
    for (const Case& c : cases) {
        // A fresh model per case, so that no mark is carried over.
        ThermistorTableModel table;
        table.typeIndex = 4;
        table.Show(c.validity, tables, 0);
        table.Modify();
        if (c.marked >= 0) {
            table.SetCurrentRow(c.marked);
            table.MarkCurrentRow();
        }
        table.SetCurrentRow(c.cursor);
        table.MarkCurrentRow(); // refused on a row without calibration
        const auto applied = table.Apply(0);
        EXPECT_EQ(applied.choice ? std::optional<int>(applied.choice->code) : std::nullopt, c.sent)
            << c.what;
        EXPECT_NE(applied.refusal.find(c.refusal), std::string::npos) << c.what;
    }
}

TEST_F(TableModelTest, OpenerReadsTheRangeInForce) {
    FakeThermistorDevice device;
    device.currentCode = 1;
    device.gainCode = 3;
    model.channel = 1;
    ReadRangeInForce(device, model);
    EXPECT_EQ(model.currentCode, 1);
    EXPECT_EQ(model.gainCode, 3);
    EXPECT_EQ(device.calls, (std::vector<std::string>{"ReadCurrentCode 1 0", "ReadGainCode 6 0"}));
    device.answerRangeReads = false;
    // Without answers the codes read before must give way to kUnread, or the table could go on
    // marking an old line.
    ReadRangeInForce(device, model);
    EXPECT_EQ(model.currentCode, ThermistorTableModel::kUnread);
    EXPECT_EQ(model.gainCode, ThermistorTableModel::kUnread);
}

} // namespace
} // namespace kt::thermistor
