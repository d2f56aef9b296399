/*
 * Keeps the sixteen rows of the table from which one measurement line is chosen. The constructor
 * fills them from the fixed lines. ReadRangeInForce stores the controller's codes and has to run
 * before Show, which turns those codes and the calibration flags into each row's check and limits.
 * MarkCurrentRow then moves the mark, and Apply turns the marked row into a choice without
 * changing the model.
 */
#include "thermistor/thermistor_table_model.h"

#include "thermistor/thermistor_device.h"

#include <cmath>
#include <cstdio>

namespace kt::thermistor {

ThermistorTableModel::ThermistorTableModel() {
    const auto& lines = InitialThermistorLines();
    for (int i = 0; i < kRowCount; ++i) {
        TableRow& row = rows_[i];
        row.NN = static_cast<std::int16_t>(i + 1);
        if (i == 0 || i == 8) {
            row.check = 2;
            continue;
        }
        const SThermistorLine& line = lines[i < 8 ? i - 1 : i - 2];
        row.R = static_cast<std::int32_t>(line.R);
        row.I = line.I;
        row.PGA = line.PGA;
        row.CMD33 = line.CMD33;
        row.CMD19 = line.CMD19;
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", line.CMD1D);
        row.CMD1D = hex;
        row.Valid = true;
    }
}

std::string ThermistorTableModel::caption() const {
    return "Channel " + std::to_string(channel + 1) + ". Thermistor Table";
}

void ThermistorTableModel::Show(const std::optional<TableValidity>& validity,
                                const ThermistorTables& tables, float temperatureOffset) {
    gridEnabled_ = false;
    // Set before the early return: the rows keep their old values without flags, and Apply must
    // still refuse them.
    flagsRead_ = validity.has_value();
    if (!validity) return;
    const bool thermistor = typeIndex > 3;
    for (TableRow& row : rows_) {
        // A separator is no line, whatever its flag says, and can never be marked.
        row.Valid = !row.CMD1D.empty() && (*validity)[16 * channel + row.NN - 1];
        if (!row.Valid) {
            row.check = 2;
            continue;
        }
        // Gain code 3 with current code 1 matches PGA 8 and I 84. The bound keeps the shift inside
        // an int when the code is kUnread.
        const bool inForce =
            gainCode < 31 && row.PGA == (1 << gainCode) && row.I == 83 * int(currentCode) + 1;
        row.check = inForce ? 1 : 0;
        // A negative kelvin value is no temperature; the test is made in kelvin so that
        // limits below 0 °C still show in Celsius.
        const float kelvin = tables.DisplayTemperatureOf(typeIndex, float(row.R), 0);
        const float limit = kelvin < 0 ? kNoTemperature : kelvin + temperatureOffset;
        row.MIN_T = thermistor ? limit : kNoTemperature;
        row.MAX_T = thermistor ? kNoTemperature : limit;
    }
}

void ThermistorTableModel::SetCurrentRow(int row) {
    if (row >= 0 && row < kRowCount) current_ = row;
}

void ThermistorTableModel::MarkCurrentRow() {
    TableRow& target = rows_[current_];
    // Separators are never Valid, so marking does nothing while the cursor is on its starting row
    // 0.
    if (target.check == 1 || !target.Valid) return;
    for (TableRow& row : rows_)
        row.check = row.Valid ? 0 : 2;
    target.check = 1;
}

ThermistorTableModel::Applied ThermistorTableModel::Apply(float temperatureOffset) const {
    if (!flagsRead_)
        return {std::nullopt, "The controller's calibration flags could not be read, so no line "
                              "is known to be calibrated: nothing was sent."};
    const TableRow* marked = nullptr;
    for (const TableRow& row : rows_)
        if (row.check == 1) marked = &row;
    if (!marked)
        return {std::nullopt, "No line is marked: mark one in the first column. Nothing was sent."};
    // A line without input calibration would measure with an uncalibrated input.
    if (!marked->Valid || marked->CMD1D.empty())
        return {std::nullopt, "Line " + std::to_string(marked->NN) +
                                  " has no input calibration: nothing was sent."};
    const TableRow& row = *marked;
    LineChoice choice;
    // The empty check above matters here, since stoul throws on a string without digits.
    choice.code = static_cast<std::uint8_t>(std::stoul(row.CMD1D, nullptr, 16));
    // The columns show the display unit; the page's range is kept in kelvin, and a row
    // without a temperature leaves the range as it is.
    auto kelvin = [&](float shown) -> std::optional<float> {
        if (shown == kNoTemperature) return std::nullopt;
        // Undoes the offset Show added, so both calls need the same value.
        return shown - temperatureOffset;
    };
    if (typeIndex > 3)
        choice.lowerLimitK = kelvin(row.MIN_T);
    else
        choice.upperLimitK = kelvin(row.MAX_T);
    return {choice, {}};
}

void ReadRangeInForce(ThermistorDevice& device, ThermistorTableModel& model) {
    // Reset first, so a failed read leaves kUnread and not the code of an earlier read.
    model.currentCode = ThermistorTableModel::kUnread;
    model.gainCode = ThermistorTableModel::kUnread;
    std::uint8_t code = 0;
    if (device.ReadCurrentCode(model.channel, code)) model.currentCode = code;
    if (device.ReadGainCode(ThermistorInput(model.channel), code)) model.gainCode = code;
}

} // namespace kt::thermistor
