/*
 * Holds the table of controller settings that can be read and written by key. Each entry pairs
 * descriptions of its values with two functions that turn a device call's results into a list of
 * doubles and such a list into a device call; the position in the list ties a description to its
 * number. The table is built once by makeSettings and reached through ChannelSettings, on which
 * the lookups rest. The unit and the boot screen share one byte of the controller, so their
 * entries go through the nibble helpers, which read before they write.
 */
#include "settings/channel_settings.h"

#include <limits>

namespace kt::settings {
namespace {

using protocol::TKT7200Adv;
using Values = std::vector<double>;

// The setters narrow to float, and a double beyond float's range has no defined conversion, so
// this stands where a value has no tighter limit.
constexpr double kHuge = std::numeric_limits<float>::max();
constexpr double kHighestK = 1000; // any temperature a limit may sensibly be

// The two numbers are the lowest and highest value, and true marks a value that the setters turn
// into an integer. Where a ValueRange follows, it is the range a page works with.
const SettingValue kTset{"tset", "K", false, 0, kHuge};
const SettingValue kDtset{"dtset", "K", false, 0, kHuge, {}, ValueRange{0, 100}};
// A page sends a count below 2 as typed, and the controller's refusal names it.
const SettingValue kD1{"d1", "periods", true, 2, 255, {}, ValueRange{0, 255}};
const SettingValue kD2{"d2", "periods", true, 2, 255, {}, ValueRange{0, 255}};
const SettingValue kTmin{"tmin", "K", false, 0, kHuge, {}, ValueRange{0, kHighestK}};
const SettingValue kTmax{"tmax", "K", false, 0, kHuge, {}, ValueRange{0, kHighestK}};
const SettingValue kLimitTime{"time", "s", true, 1, 255};
const SettingValue kMode{"mode", "", true, 0, 4};
// Left unbounded because its meaning depends on the mode: a program number, a temperature or a
// voltage, described by the three kStart values.
const SettingValue kModeValue{"value", "", false, -kHuge, kHuge};
// A page offers the delays of up to 255 s that a program start takes.
const SettingValue kDelay{"delay", "s", true, 0, 65535, {}, ValueRange{0, 255}};
// What the auto-start value is in the modes that take one.
const SettingValue kStartProgram{"program", "", true, 0, 15};
const SettingValue kStartTemperature{"tset", "K", false, 203, 403};
const SettingValue kStartVolts{"volts", "V", false, -400, 400};
const SettingValue kKp{"kp", "", false, -kHuge, kHuge};
const SettingValue kKi{"ki", "", false, -kHuge, kHuge};
const SettingValue kKd{"kd", "", false, -kHuge, kHuge};
const SettingValue kVolts{"volts", "V", false, -kHuge, kHuge};
const SettingValue kDacA{"a", "", false, -kHuge, kHuge};
const SettingValue kDacB{"b", "", false, -kHuge, kHuge};
const SettingValue kVmax{"vmax", "V", false, 0, kHuge, {}, ValueRange{0, 400}};
// The names stand in the order of their numbers: k is 0 and c is 1, as the nibble holds them.
const SettingValue kUnit{"unit", "", true, 0, 1, {"k", "c"}};
const SettingValue kBootScreen{"boot-screen", "", true, 0, 3, {"both", "ch1", "ch2", "info"}};

// The general options byte: the LCD's boot screen in the low nibble, the unit in the high.
constexpr unsigned kScreenShift = 0;
constexpr unsigned kUnitShift = 4;

// One nibble of the general options, the other kept as the controller holds it. The write
// counts only when the controller's answer shows the new value in force.
bool writeOptionNibble(TKT7200Adv& d, unsigned shift, double value) {
    std::uint8_t options = 0;
    // Without the current byte the other nibble would be lost, so a failed read ends the write.
    if (!d.ReadGeneralOptions(options)) return false;
    const auto nibble = static_cast<std::uint8_t>(value);
    // Setting screen 3 in 0x12 gives (0x12 & ~0x0F) | 3 = 0x13, with unit 1 kept. value must fit
    // in 0..15, since the new nibble is not masked.
    options = static_cast<std::uint8_t>((options & ~(0x0F << shift)) | (nibble << shift));
    if (!d.WriteGeneralOptions(options)) return false;
    const std::uint8_t now = static_cast<std::uint8_t>(d.UnitCodeHigh() << 4 | d.UnitCodeLow());
    return ((now >> shift) & 0x0F) == nibble;
}

// Shifts the wanted nibble down: 0x12 holds unit 1 and screen 2. out is filled even when the read
// fails, so callers must look at the result first.
bool readOptionNibble(TKT7200Adv& d, unsigned shift, Values& out) {
    std::uint8_t options = 0;
    const bool ok = d.ReadGeneralOptions(options);
    out = {double((options >> shift) & 0x0F)};
    return ok;
}

// Drops the fraction, so 2.9 becomes 2. The value must already lie within 0..255, as a double
// outside the byte's range has no defined conversion.
std::uint8_t byteOf(double value) {
    return static_cast<std::uint8_t>(value);
}

// In each entry the first list describes what the getter puts out and the second what the setter
// takes, in the order of the numbers, so a value added or moved must change in both the list and
// the function. Setters index their input unchecked, so it needs as many numbers as the second
// list. Getters fill out whether or not the exchange succeeded; only the returned flag tells.
std::vector<ChannelSetting> makeSettings() {
    std::vector<ChannelSetting> settings;
    settings.push_back({"setpoint",
                        {kTset, kDtset, kD1, kD2},
                        {kTset},
                        [](TKT7200Adv& d, std::uint8_t ch, Values& out) {
                            float tset = 0, dtset = 0;
                            std::uint8_t d1 = 0, d2 = 0;
                            const bool ok = d.ReadSetpoint(ch, tset, dtset, d1, d2);
                            out = {tset, dtset, double(d1), double(d2)};
                            return ok;
                        },
                        [](TKT7200Adv& d, std::uint8_t ch, const Values& in) {
                            // Only tset comes from the caller. dtset and the counts are passed as
                            // zeros; the criterion entry is the one that takes values for them.
                            float tset = float(in[0]), dtset = 0;
                            std::uint8_t d1 = 0, d2 = 0;
                            return d.WriteSetpoint(ch, tset, dtset, d1, d2);
                        }});
    settings.push_back({"criterion",
                        {kDtset, kD1, kD2},
                        {kDtset, kD1, kD2},
                        [](TKT7200Adv& d, std::uint8_t ch, Values& out) {
                            float tset = 0, dtset = 0;
                            std::uint8_t d1 = 0, d2 = 0;
                            // The same exchange as for setpoint, with tset read but left out of
                            // the result.
                            const bool ok = d.ReadSetpoint(ch, tset, dtset, d1, d2);
                            out = {dtset, double(d1), double(d2)};
                            return ok;
                        },
                        // The command's own result overlooks a refusal; the status word tells.
                        [](TKT7200Adv& d, std::uint8_t ch, const Values& in) {
                            // The command takes d1 and d2 before dtset, while the list starts with
                            // dtset, so in[0] goes last.
                            return d.WriteSignalCriterion(ch, byteOf(in[1]), byteOf(in[2]),
                                                          float(in[0])) &&
                                   (d.GetLastStatus() & 0xFF) == 0;
                        }});
    settings.push_back({"limits",
                        {kTmin, kTmax, kLimitTime},
                        {kTmin, kTmax, kLimitTime},
                        [](TKT7200Adv& d, std::uint8_t ch, Values& out) {
                            float tmin = 0, tmax = 0;
                            std::uint8_t time = 0;
                            const bool ok = d.ReadTemperatureLimits(ch, tmin, tmax, time);
                            out = {tmin, tmax, double(time)};
                            return ok;
                        },
                        [](TKT7200Adv& d, std::uint8_t ch, const Values& in) {
                            return d.WriteTemperatureLimits(ch, float(in[0]), float(in[1]),
                                                            byteOf(in[2]));
                        }});
    settings.push_back({"autostart",
                        {kMode, kModeValue, kDelay},
                        {kMode, kModeValue, kDelay},
                        [](TKT7200Adv& d, std::uint8_t ch, Values& out) {
                            std::uint8_t mode = 0;
                            float value = 0;
                            std::uint16_t delay = 0;
                            const bool ok = d.ReadAutoStart(ch, mode, value, delay);
                            out = {double(mode), value, double(delay)};
                            return ok;
                        },
                        [](TKT7200Adv& d, std::uint8_t ch, const Values& in) {
                            return d.WriteAutoStart(ch, byteOf(in[0]), float(in[1]),
                                                    std::uint16_t(in[2]));
                        },
                        true,
                        {kStartProgram, kStartTemperature, kStartVolts}});
    settings.push_back({"pid",
                        {kKp, kKi, kKd},
                        {kKp, kKi, kKd},
                        [](TKT7200Adv& d, std::uint8_t ch, Values& out) {
                            float kp = 0, ki = 0, kd = 0;
                            const bool ok = d.ReadPidCoefficients(ch, kp, ki, kd);
                            out = {kp, ki, kd};
                            return ok;
                        },
                        [](TKT7200Adv& d, std::uint8_t ch, const Values& in) {
                            return d.WritePidCoefficients(ch, float(in[0]), float(in[1]),
                                                          float(in[2]));
                        }});
    settings.push_back({"treg-voltage",
                        {kVolts},
                        {kVolts},
                        [](TKT7200Adv& d, std::uint8_t ch, Values& out) {
                            float volts = 0;
                            const bool ok = d.ReadTRegulationVoltage(ch, volts);
                            out = {volts};
                            return ok;
                        },
                        [](TKT7200Adv& d, std::uint8_t ch, const Values& in) {
                            return d.WriteTRegulationVoltage(ch, float(in[0]));
                        }});
    settings.push_back({"dac",
                        {kDacA, kDacB, kVmax},
                        {kDacA, kDacB, kVmax},
                        [](TKT7200Adv& d, std::uint8_t ch, Values& out) {
                            float a = 0, b = 0, vmax = 0;
                            const bool ok = d.ReadDacParameters(ch, a, b, vmax);
                            out = {a, b, vmax};
                            return ok;
                        },
                        [](TKT7200Adv& d, std::uint8_t ch, const Values& in) {
                            // Two commands in a row: if the coefficients fail, the limit is not
                            // sent, and if only the limit fails, the coefficients have already
                            // been sent although the result is false.
                            return d.WriteDacCoefficients(ch, float(in[0]), float(in[1])) &&
                                   d.WriteVoltageLimit(ch, float(in[2]));
                        }});
    // Lets the limit be written without sending the coefficients, as the dac entry does. The read
    // still fetches all three numbers and drops a and b.
    settings.push_back({"vmax",
                        {kVmax},
                        {kVmax},
                        [](TKT7200Adv& d, std::uint8_t ch, Values& out) {
                            float a = 0, b = 0, vmax = 0;
                            const bool ok = d.ReadDacParameters(ch, a, b, vmax);
                            out = {vmax};
                            return ok;
                        },
                        [](TKT7200Adv& d, std::uint8_t ch, const Values& in) {
                            return d.WriteVoltageLimit(ch, float(in[0]));
                        }});
    // One byte serves the whole controller, so the channel argument goes unused and a value
    // written for channel 2 replaces the one written for channel 1. The same holds for
    // boot-screen, and these two entries alone end in false.
    settings.push_back({"unit",
                        {kUnit},
                        {kUnit},
                        [](TKT7200Adv& d, std::uint8_t, Values& out) {
                            return readOptionNibble(d, kUnitShift, out);
                        },
                        [](TKT7200Adv& d, std::uint8_t, const Values& in) {
                            return writeOptionNibble(d, kUnitShift, in[0]);
                        },
                        false});
    settings.push_back({"boot-screen",
                        {kBootScreen},
                        {kBootScreen},
                        [](TKT7200Adv& d, std::uint8_t, Values& out) {
                            return readOptionNibble(d, kScreenShift, out);
                        },
                        [](TKT7200Adv& d, std::uint8_t, const Values& in) {
                            return writeOptionNibble(d, kScreenShift, in[0]);
                        },
                        false});
    return settings;
}

} // namespace

const std::vector<ChannelSetting>& ChannelSettings() {
    // Built on the first call and never changed afterwards, so pointers and references into the
    // table stay valid until the program ends.
    static const std::vector<ChannelSetting> settings = makeSettings();
    return settings;
}

const ChannelSetting* FindChannelSetting(const std::string& key) {
    for (const ChannelSetting& setting : ChannelSettings())
        if (key == setting.key) return &setting;
    return nullptr;
}

const SettingValue* FindSettingValue(const std::string& key, const std::string& name) {
    const ChannelSetting* setting = FindChannelSetting(key);
    if (!setting) return nullptr;
    // A name may stand in more than one list, and the write description wins. For autostart, tset
    // is found only in meanings; for setpoint, d1 is found only in read.
    for (const auto* values : {&setting->write, &setting->read, &setting->meanings})
        for (const SettingValue& value : *values)
            if (name == value.name) return &value;
    return nullptr;
}

// Joins the keys in table order, beginning with setpoint, criterion, limits.
std::string ChannelSettingKeys() {
    std::string keys;
    for (const ChannelSetting& setting : ChannelSettings()) {
        if (!keys.empty()) keys += ", ";
        keys += setting.key;
    }
    return keys;
}

} // namespace kt::settings
