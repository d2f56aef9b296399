// kt7200 status: devices on the controller's bus, each channel's status and setpoint.

#include "cli_command.h"
#include "cli_context.h"
#include "cli_values.h"

#include <cstdio>
#include <ostream>

namespace kt::cli {
namespace {

using protocol::ChannelStatus;

struct ChannelReport {
    ChannelStatus status;
    bool setpointRead = false;
    float tset = 0, dtset = 0;
    std::uint8_t d1 = 0, d2 = 0;
};

std::string channelJson(int index, const ChannelReport& r) {
    std::string json =
        "{\"channel\":" + std::to_string(index + 1) + ",\"Running\":" + JsonBool(r.status.Running) +
        ",\"TempInRange\":" + JsonBool(r.status.TempInRange) +
        ",\"Heating\":" + JsonBool(r.status.Heating) +
        ",\"ChlPresent\":" + JsonBool(r.status.ChlPresent) +
        ",\"RunPRG\":" + JsonBool(r.status.RunPRG) + ",\"Mode\":" + std::to_string(r.status.Mode);
    if (r.setpointRead)
        json += ",\"tset\":" + JsonNumber(r.tset) + ",\"dtset\":" + JsonNumber(r.dtset) +
                ",\"d1\":" + std::to_string(r.d1) + ",\"d2\":" + std::to_string(r.d2);
    return json + "}";
}

int runStatus(CliContext& context, const std::vector<std::string>& args) {
    if (!args.empty()) return context.usageError("status takes no arguments");
    protocol::TKT7200Adv* device = context.controller();
    if (!device) return kExitFailed;
    protocol::BusStatus bus;
    ChannelReport channels[2];
    if (!device->ReadDeviceStatus(bus, channels[0].status, channels[1].status)) {
        context.err() << "kt7200: the controller did not report its status\n";
        return kExitFailed;
    }
    for (std::uint8_t ch = 0; ch < 2; ++ch) {
        ChannelReport& r = channels[ch];
        if (r.status.ChlPresent)
            r.setpointRead = device->ReadSetpoint(ch, r.tset, r.dtset, r.d1, r.d2);
    }

    std::ostream& out = context.out();
    if (context.options().json) {
        out << "{\"bus\":{\"isEEPROM\":" << JsonBool(bus.isEEPROM)
            << ",\"isPCF8574DataLcd\":" << JsonBool(bus.isPCF8574DataLcd)
            << ",\"isPCF8574CntrlLcd\":" << JsonBool(bus.isPCF8574CntrlLcd)
            << ",\"isRTCDS1307\":" << JsonBool(bus.isRTCDS1307)
            << ",\"isKT7207\":" << JsonBool(bus.isKT7207) << "},\"channels\":["
            << channelJson(0, channels[0]) << "," << channelJson(1, channels[1]) << "]}\n";
        return kExitOk;
    }
    out << "Presence of devices on bus I2C:\n"
        << "  isEEPROM = " << bus.isEEPROM << "\n  isPCF8574DataLcd = " << bus.isPCF8574DataLcd
        << "\n  isPCF8574CntrlLcd = " << bus.isPCF8574CntrlLcd
        << "\n  isRTCDS1307 = " << bus.isRTCDS1307 << "\n  isKT7207 = " << bus.isKT7207 << "\n";
    for (int ch = 0; ch < 2; ++ch) {
        const ChannelReport& r = channels[ch];
        out << "TEC" << ch + 1 << " channel status:\n"
            << "  Running = " << r.status.Running << "\n  TempInRange = " << r.status.TempInRange
            << "\n  Heating = " << r.status.Heating << "\n  ChlPresent = " << r.status.ChlPresent
            << "\n  RunPRG = " << r.status.RunPRG << "\n  Mode = " << unsigned(r.status.Mode)
            << "\n";
        if (!r.setpointRead) continue;
        char line[96];
        std::snprintf(line, sizeof line, "ChN:%d; TSet:%10.2f; dTSet:%10.2f; d1:%u; d2:%u\n", ch,
                      double(r.tset), double(r.dtset), unsigned(r.d1), unsigned(r.d2));
        out << line;
    }
    return kExitOk;
}

const CliCommandRegistration registration{
    {"status", "status  bus devices, channel status and setpoints", runStatus}};

} // namespace
} // namespace kt::cli
