// kt7200 status: devices on the controller's bus, each channel's status and setpoint.

#include "cli_command.h"
#include "cli_context.h"
#include "cli_values.h"

#include "settings/main_window_status.h"

#include <cstdio>
#include <ostream>

namespace kt::cli {
namespace {

using protocol::ChannelStatus;
using settings::SetpointReading;

// A flag under its snake_case key, then under the key of earlier versions, which scripts
// may still read.
std::string flag(const char* key, const char* earlierKey, bool value) {
    // Writes the value twice, each member led by a comma, so the result can follow any earlier
    // member: key "heating" with earlier key "Heating" gives ,"heating":V,"Heating":V with the
    // same V. Keys go in unescaped, so they must be plain literals.
    return std::string(",\"") + key + "\":" + JsonBool(value) + ",\"" + earlierKey +
           "\":" + JsonBool(value);
}

// The index counts from 0 and is printed from 1, so index 0 becomes "channel":1. That member opens
// the object, which is why the flags after it can bring their own commas.
std::string channelJson(int index, const ChannelStatus& status, const SetpointReading& setpoint) {
    std::string json =
        "{\"channel\":" + std::to_string(index + 1) + flag("running", "Running", status.Running) +
        flag("temperature_in_range", "TempInRange", status.TempInRange) +
        flag("heating", "Heating", status.Heating) +
        flag("channel_present", "ChlPresent", status.ChlPresent) +
        flag("program_running", "RunPRG", status.RunPRG) +
        ",\"mode\":" + std::to_string(status.Mode) + ",\"Mode\":" + std::to_string(status.Mode);
    // A setpoint that was not read leaves its four keys out altogether; they are not written as
    // null, so a reader must test for them.
    if (setpoint.read)
        json += ",\"tset\":" + JsonNumber(setpoint.tset) +
                ",\"dtset\":" + JsonNumber(setpoint.dtset) +
                ",\"d1\":" + std::to_string(setpoint.d1) + ",\"d2\":" + std::to_string(setpoint.d2);
    return json + "}";
}

// Failing to read the status ends the command, while a failed setpoint reading only shortens the
// output of its channel.
int runStatus(CliContext& context, const std::vector<std::string>& args) {
    if (!args.empty()) return context.usageError("status takes no arguments");
    protocol::TKT7200Adv* device = context.controller();
    if (!device) return kExitFailed;
    settings::MainWindowStatus status;
    const settings::DevicesStatusReading reading = settings::ReadDevicesStatus(*device, status);
    if (!reading.statusRead) {
        context.err() << "kt7200: the controller did not report its status\n";
        return kExitFailed;
    }
    const protocol::BusStatus& bus = status.bus;

    std::ostream& out = context.out();
    if (context.options().json) {
        const std::string busJson =
            flag("eeprom", "isEEPROM", bus.isEEPROM) +
            flag("lcd_data", "isPCF8574DataLcd", bus.isPCF8574DataLcd) +
            flag("lcd_control", "isPCF8574CntrlLcd", bus.isPCF8574CntrlLcd) +
            flag("clock", "isRTCDS1307", bus.isRTCDS1307) +
            flag("kt7207", "isKT7207", bus.isKT7207);
        // substr(1) drops the comma that the first flag brings; with it the object would start as
        // {, and not be valid JSON.
        out << "{\"bus\":{" << busJson.substr(1) << "},\"channels\":["
            << channelJson(0, status.channel[0], reading.setpoint[0]) << ","
            << channelJson(1, status.channel[1], reading.setpoint[1]) << "]}\n";
        return kExitOk;
    }
    out << "Presence of devices on bus I2C:\n"
        << "  isEEPROM = " << bus.isEEPROM << "\n  isPCF8574DataLcd = " << bus.isPCF8574DataLcd
        << "\n  isPCF8574CntrlLcd = " << bus.isPCF8574CntrlLcd
        << "\n  isRTCDS1307 = " << bus.isRTCDS1307 << "\n  isKT7207 = " << bus.isKT7207 << "\n";
    for (int ch = 0; ch < 2; ++ch) {
        const ChannelStatus& channel = status.channel[ch];
        // The heading counts channels from 1 but the setpoint line below prints ch as it is, so
        // TEC1 is followed by ChN:0.
        out << "TEC" << ch + 1 << " channel status:\n"
            << "  Running = " << channel.Running << "\n  TempInRange = " << channel.TempInRange
            << "\n  Heating = " << channel.Heating << "\n  ChlPresent = " << channel.ChlPresent
            << "\n  RunPRG = " << channel.RunPRG << "\n  Mode = " << unsigned(channel.Mode) << "\n";
        const SetpointReading& setpoint = reading.setpoint[ch];
        if (!setpoint.read) continue;
        char line[96];
        // The buffer size bounds the line at 95 characters and the terminator. The casts match
        // each argument to its conversion, which a variadic call does not do by itself.
        std::snprintf(line, sizeof line, "ChN:%d; TSet:%10.2f; dTSet:%10.2f; d1:%u; d2:%u\n", ch,
                      double(setpoint.tset), double(setpoint.dtset), unsigned(setpoint.d1),
                      unsigned(setpoint.d2));
        out << line;
    }
    return kExitOk;
}

// No option list is given, in keeping with runStatus, which refuses every argument.
const CliCommandRegistration registration{
    {"status", "status  bus devices, channel status and setpoints", runStatus}};

} // namespace
} // namespace kt::cli
