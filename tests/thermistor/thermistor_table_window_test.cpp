// The thermistor table window's logic: rows, validity, the line in force, limits,
// marking and the choice "Apply" makes.

#include "fake_thermistor_device.h"
#include "thermistor/thermistor_table_window.h"

#include <gtest/gtest.h>

namespace kt::thermistor {
namespace {

using testing::FakeThermistorDevice;

// Follows the table window from its inputs to the choice it returns: Show turns flags, codes and
// coefficients into rows, SetCurrentRow selects one, and Apply turns that row into a line code
// with a limit in kelvin. Apply works from the cursor here, so no mark is needed before it. Inputs
// held as fields, such as channel and typeIndex, have to be set before Show. Two tests add a fake
// controller, to carry a choice into the page and to read the codes in force.
TableValidity AllValid() {
    TableValidity flags;
    flags.fill(true);
    return flags;
}

class TableWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Done anew for each test, since GoogleTest builds a new fixture every time; typeIndex 4
        // needs these coefficients for its temperatures.
        tables.RefitThermistorModels(0);
        const SThermistorModel& m = tables.ThermistorModels[0];
        tables.FitSteinhartHart(4, {m.T1, m.T2, m.T3}, {m.R1, m.R2, m.R3});
    }
    ThermistorTables tables;
    ThermistorTableWindow window;
};

TEST_F(TableWindowTest, RowsFollowTheLinesWithTwoSeparators) {
    const auto& rows = window.rows();
    // Rows 0 and 8 carry no code, which keeps a line's row index equal to its code: 0F sits at 15
    // and has NN 16.
    EXPECT_EQ(rows[0].check, 2);
    EXPECT_TRUE(rows[0].CMD1D.empty());
    EXPECT_EQ(rows[8].check, 2);
    EXPECT_EQ(rows[1].CMD1D, "01");
    EXPECT_EQ(rows[1].R, 996000);
    EXPECT_EQ(rows[15].CMD1D, "0F");
    EXPECT_EQ(rows[15].R, 232);
    for (const TableRow& row : rows) {
        if (!row.CMD1D.empty()) {
            EXPECT_EQ(row.NN, std::stoi(row.CMD1D, nullptr, 16) + 1);
        }
    }
}

TEST_F(TableWindowTest, MarksTheLineInForce) {
    window.gainCode = 3;
    window.currentCode = 1;
    window.Show(AllValid(), tables, 0);
    EXPECT_EQ(window.rows()[11].check, 1); // NN 12: R 3718, I 84, PGA 8
    // Counted over all rows, so that a second mark anywhere fails the test.
    int marked = 0;
    for (const TableRow& row : window.rows())
        marked += row.check == 1;
    EXPECT_EQ(marked, 1);
    EXPECT_FALSE(window.gridEnabled());
}

TEST_F(TableWindowTest, UnreadCodesMarkNothing) {
    window.Show(AllValid(), tables, 0);
    for (const TableRow& row : window.rows())
        EXPECT_NE(row.check, 1);
}

TEST_F(TableWindowTest, ValidityComesFromTheChannelsHalfOfTheBlock) {
    TableValidity flags{};
    // Index 16 + 12 = 28 falls in the second half of the block, the one read for channel 1 when
    // counting from zero.
    flags[16 + 12] = true; // channel 2, code 0C
    window.channel = 1;
    window.Show(flags, tables, 0);
    EXPECT_EQ(window.caption(), "Channel 2. Thermistor Table");
    EXPECT_TRUE(window.rows()[12].Valid);
    EXPECT_EQ(window.rows()[12].check, 0);
    EXPECT_FALSE(window.rows()[11].Valid);
    EXPECT_EQ(window.rows()[11].check, 2);
}

TEST_F(TableWindowTest, ThermistorRowsShowTheLowestTemperature) {
    window.typeIndex = 4;
    window.Show(AllValid(), tables, 0);
    // Any colder than 214.05 K, and the thermistor's resistance would exceed the line's 996000
    // Ohm.
    EXPECT_NEAR(window.rows()[1].MIN_T, 214.05, 0.01);
    EXPECT_EQ(window.rows()[1].MAX_T, kNoTemperature);
    EXPECT_NEAR(window.rows()[2].MIN_T, 220.12, 0.01);
}

TEST_F(TableWindowTest, PlatinumRowsShowTheHighestTemperature) {
    window.typeIndex = 1;
    window.Show(AllValid(), tables, 0);
    const TableRow& row = window.rows()[12]; // R 1859
    // The cold side stays open for platinum, whose resistance passes 1859 Ohm on the hot side.
    EXPECT_EQ(row.MIN_T, kNoTemperature);
    EXPECT_FLOAT_EQ(row.MAX_T, PolyTemperature(tables.TypeCoefficients[1], 1859));
}

TEST_F(TableWindowTest, WithoutTheBlockRowsKeepTheirValues) {
    window.typeIndex = 4;
    window.Show(AllValid(), tables, 0);
    const float before = window.rows()[1].MIN_T;
    window.Show(std::nullopt, tables, 0);
    EXPECT_EQ(window.rows()[1].MIN_T, before);
}

TEST_F(TableWindowTest, MarkingSkipsInvalidRows) {
    TableValidity flags = AllValid();
    flags[5] = false; // NN 6
    window.gainCode = 3;
    window.currentCode = 1;
    window.Show(flags, tables, 0);
    window.Modify();
    window.SetCurrentRow(5);
    window.MarkCurrentRow();
    EXPECT_EQ(window.rows()[11].check, 1);
    EXPECT_EQ(window.rows()[5].check, 2);
    // A valid row takes the mark over: row 11 falls back to 0, and the greyed row 5 keeps its 2.
    window.SetCurrentRow(3);
    window.MarkCurrentRow();
    EXPECT_EQ(window.rows()[3].check, 1);
    EXPECT_EQ(window.rows()[11].check, 0);
    EXPECT_EQ(window.rows()[5].check, 2);
}

TEST_F(TableWindowTest, ApplySendsTheLineAndSetsTheRange) {
    FakeThermistorDevice device;
    device.validity = AllValid();
    ThermistorPage page{&device};
    // Page and window work from the same coefficients, so that the limit taken over can equal the
    // row's MIN_T.
    page.tables = tables;
    page.typeIndex = 4;
    window.typeIndex = 4;
    window.Show(AllValid(), page.tables, 0);
    window.SetCurrentRow(15); // NN 16
    const auto choice = window.Apply(0);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->code, 15);
    page.ApplyTableLine(*choice);
    EXPECT_EQ(device.calls.front(), "WriteRangeCode 0 15");
    EXPECT_FLOAT_EQ(page.rangeLimits.lower, window.rows()[15].MIN_T);
}

TEST_F(TableWindowTest, ApplyInCelsiusGivesKelvinAndSeparatorsGiveNothing) {
    window.typeIndex = 4;
    window.Show(AllValid(), tables, -273.15f);
    window.SetCurrentRow(1);
    // Undoes the offset the rows were built with: about -59.10 + 273.15 = 214.05 K.
    const auto choice = window.Apply(-273.15f);
    ASSERT_TRUE(choice && choice->lowerLimitK);
    EXPECT_NEAR(*choice->lowerLimitK, 214.05, 0.01);
    // A separator has no line to send, so Apply gives an empty choice.
    window.SetCurrentRow(8);
    EXPECT_FALSE(window.Apply(0));
}

TEST_F(TableWindowTest, OpenerReadsTheRangeInForce) {
    FakeThermistorDevice device;
    device.currentCode = 1;
    device.gainCode = 3;
    window.channel = 1;
    ReadRangeInForce(device, window);
    EXPECT_EQ(window.currentCode, 1);
    EXPECT_EQ(window.gainCode, 3);
    // Current first, then gain, with one read each for the channel set above.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"ReadCurrentCode 1 0", "ReadGainCode 6 0"}));
    device.answerRangeReads = false;
    ReadRangeInForce(device, window);
    EXPECT_EQ(window.currentCode, ThermistorTableWindow::kUnread);
    EXPECT_EQ(window.gainCode, ThermistorTableWindow::kUnread);
}

} // namespace
} // namespace kt::thermistor
