// The profile of a program: its duration along jumps into other programs, cycles, and
// jumps that cannot be followed.

#include "regulation/program_editor.h"
#include "regulation/program_profile.h"

#include <gtest/gtest.h>

#include <map>

namespace kt::regulation {
namespace {

// Programs written as lines "mode value time next-program next-line"; lines not given are
// empty; programs not given are not known.
class Programs {
public:
    void Add(int program, std::vector<ProgramRow> lines, std::optional<bool> valid = true) {
        std::vector<ProgramRow>& rows = rows_[program];
        for (int l = 0; l < 50; ++l)
            rows.push_back(FillerRow(program, l));
        for (std::size_t l = 0; l < lines.size(); ++l) {
            // The numbers come from the position in the list, so line() leaves them out.
            lines[l].ProgramNum = program;
            lines[l].LineNum = int(l);
            rows[l] = lines[l];
        }
        valid_[program] = valid;
    }
    // Both functions capture this, so the Programs object must outlive the source. The row
    // pointers point into rows_; a program that was not added gives null, and a line outside 0 to
    // 49 throws from at().
    ProgramSource Source() const {
        return {[this](int p, int l) -> const ProgramRow* {
                    auto it = rows_.find(p);
                    return it == rows_.end() ? nullptr : &it->second.at(std::size_t(l));
                },
                [this](int p) -> std::optional<bool> {
                    auto it = valid_.find(p);
                    return it == valid_.end() ? std::nullopt : it->second;
                }};
    }

private:
    std::map<int, std::vector<ProgramRow>> rows_;
    std::map<int, std::optional<bool>> valid_;
};

ProgramRow line(int mode, double value, unsigned time, int nextProgram, int nextLine) {
    ProgramRow row;
    row.Mode = mode;
    row.Val = value;
    row.Time = time;
    row.NextProgNum = nextProgram;
    row.NextProgLine = nextLine;
    return row;
}

TEST(ProgramProfileTest, FollowsJumpsIntoOtherProgramsUntilAStop) {
    Programs programs;
    // The path is 60 s and 30 s in program 0, then 120 s, 0 s and the stop in program 2, so five
    // steps and 210 s.
    programs.Add(0, {line(3, 300, 60, 0, 1), line(4, 1.5, 30, 2, 0)});
    programs.Add(2, {line(2, 280, 120, 2, 1), line(6, 290, 0, 2, 2), line(7, 0, 0, 0, 0)});
    const ProgramProfile profile = ComputeProfile(programs.Source(), 0);
    EXPECT_EQ(profile.end, ProfileEnd::Stop);
    EXPECT_DOUBLE_EQ(profile.durationS, 210);
    ASSERT_EQ(profile.steps.size(), 5u);
    EXPECT_EQ(profile.steps[1].voltage, 1.5);
    // A mode 4 line gives its value as a voltage, so the step has no setpoint.
    EXPECT_FALSE(profile.steps[1].setpointK);
    EXPECT_EQ(profile.steps[3].program, 2);
    EXPECT_DOUBLE_EQ(profile.steps[3].startS, 210);
    EXPECT_EQ(profile.steps[2].setpointK, 280);
    EXPECT_EQ(profile.steps[3].setpointK, 290) << "the changed setpoint holds in T-regulation";
    EXPECT_TRUE(profile.broken.empty());
    EXPECT_EQ(ProfileSummary(profile).front(), "duration: 0:03:30");
}

TEST(ProgramProfileTest, MarksCyclesAndJumpsThatCannotBeFollowed) {
    Programs programs;
    // 0 → 1 → 2 → back to 1: a cycle of 50 s after 10 s.
    programs.Add(0, {line(3, 300, 10, 0, 1), line(3, 310, 20, 0, 2), line(3, 320, 30, 0, 1),
                     line(3, 330, 5, 0, 9)});
    ProgramProfile profile = ComputeProfile(programs.Source(), 0);
    EXPECT_EQ(profile.end, ProfileEnd::Cycle);
    EXPECT_EQ(profile.cycleStep, 1u);
    EXPECT_DOUBLE_EQ(profile.cycleS, 50);
    ASSERT_EQ(profile.broken.size(), 1u) << "line 3 is off the path but jumps to an empty line";
    EXPECT_EQ(profile.broken[0].line, 3);
    EXPECT_EQ(profile.broken[0].reason, "jumps to program 0, line 9, which is empty");

    Programs invalid;
    // Program 4 is known but marked not valid, so the jump counts as broken rather than unknown.
    invalid.Add(1, {line(3, 300, 10, 4, 0)});
    invalid.Add(4, {line(3, 300, 10, 4, 0)}, false);
    profile = ComputeProfile(invalid.Source(), 1);
    EXPECT_EQ(profile.end, ProfileEnd::Broken);
    EXPECT_EQ(profile.endText,
              "program 1, line 0 jumps to program 4, which is marked not valid");

    Programs unknown;
    // Program 4 was not added here, so nothing can be said about where the jump leads.
    unknown.Add(1, {line(3, 300, 10, 4, 0)});
    EXPECT_EQ(ComputeProfile(unknown.Source(), 1).end, ProfileEnd::Unknown);
    EXPECT_EQ(ComputeProfile(unknown.Source(), 5).end, ProfileEnd::Unknown);
    // Now program 5 is known, but its first line is a filler row, which gives Empty instead of
    // Unknown.
    unknown.Add(5, {});
    EXPECT_EQ(ComputeProfile(unknown.Source(), 5).end, ProfileEnd::Empty);
}

} // namespace
} // namespace kt::regulation
