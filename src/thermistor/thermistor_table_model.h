#pragma once
// The logic of the thermistor table window: sixteen rows (two separators and the fourteen
// measurement lines) for one channel, with the controller's calibration-valid flags, the
// line in force, the temperature limit each line serves for the selected type, the marking
// rules and the choice that "Apply" sends.

#include "thermistor/thermistor_page_model.h"
#include "thermistor/thermistor_tables.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kt::thermistor {

constexpr float kNoTemperature = 9999999; // MIN_T / MAX_T of a row without a limit

struct TableRow {
    std::int16_t check = 0; // 0 valid line, 1 the marked line, 2 not valid
    bool Selected = false;
    std::int32_t R = 0, I = 0, PGA = 0, CMD33 = 0, CMD19 = 0;
    std::string CMD1D; // two hexadecimal digits; empty on a separator row
    float MIN_T = kNoTemperature, MAX_T = kNoTemperature; // display unit
    bool Valid = false;
    std::int16_t NN = 0; // 1..16
};

class ThermistorTableModel {
public:
    static constexpr std::uint8_t kUnread = 255;
    static constexpr int kRowCount = 16;

    ThermistorTableModel();

    // Set by the opener before showing.
    int channel = 0;
    std::uint8_t currentCode = kUnread; // CMD33 in force
    std::uint8_t gainCode = kUnread;    // CMD19 in force
    int typeIndex = kNoType;

    // FormShow with the controller's flags (none: the rows keep their values) and the
    // page's tables for the limits.
    void Show(const std::optional<TableValidity>& validity, const ThermistorTables& tables,
              float temperatureOffset);
    std::string caption() const;

    const std::array<TableRow, kRowCount>& rows() const { return rows_; }
    int currentRow() const { return current_; }
    bool gridEnabled() const { return gridEnabled_; }

    void Modify() { gridEnabled_ = true; }
    // Moves the grid cursor (keyboard or pointer).
    void SetCurrentRow(int row);
    // Mouse release in the first column or Space on the current row.
    void MarkCurrentRow();

    // "Apply": the marked line with its limit in kelvin for the page, wherever the cursor
    // stands. Nothing without the controller's calibration flags or a calibrated marked line.
    struct Applied {
        std::optional<LineChoice> choice;
        std::string refusal; // why there is none
    };
    Applied Apply(float temperatureOffset) const;

private:
    std::array<TableRow, kRowCount> rows_;
    bool flagsRead_ = false; // the rows' validity is the controller's, not the defaults
    int current_ = 0;
    bool gridEnabled_ = false;
};

// Reads what the window's opener reads: the channel's current selection and gain code, both
// 255 when no answer comes.
void ReadRangeInForce(ThermistorDevice& device, ThermistorTableModel& model);

} // namespace kt::thermistor
