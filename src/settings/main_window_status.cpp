/*
 * Refreshes a MainWindowStatus from the controller and can render the result as terminal lines.
 * The status exchange comes first, because channel presence in its answer decides which setpoints
 * are asked for. ReadAllDevicesStatus builds its text on top of ReadDevicesStatus, so both leave
 * the same state behind.
 */
#include "settings/main_window_status.h"

#include <cstdio>

namespace kt::settings {
namespace {

std::string flagLine(const char* text, int value) {
    char line[96];
    // snprintf cuts a line that would not fit the buffer, so a longer label loses its end instead
    // of overrunning. The format must hold exactly one %d, since it comes in as a parameter.
    std::snprintf(line, sizeof line, text, value);
    return line;
}

void listChannel(std::vector<std::string>& lines, const char* title,
                 const protocol::ChannelStatus& channel) {
    lines.push_back(title);
    lines.push_back(flagLine("\t\tRunning \t\t\t= %d", channel.Running));
    lines.push_back(flagLine("\t\tTempInRange \t\t\t= %d", channel.TempInRange));
    lines.push_back(flagLine("\t\tHeating \t\t\t= %d", channel.Heating));
    lines.push_back(flagLine("\t\tChlPresent \t\t\t= %d", channel.ChlPresent));
    lines.push_back(flagLine("\t\tRunPRG \t\t\t= %d", channel.RunPRG));
    lines.push_back(flagLine("\t\tMode \t\t\t\t= %d", channel.Mode));
}

} // namespace

DevicesStatusReading ReadDevicesStatus(protocol::TKT7200Adv& device, MainWindowStatus& status) {
    DevicesStatusReading reading;
    // Every flag starts at zero; the setpoints read earlier stay until a read replaces them.
    const MainWindowStatus before = status;
    // The reset comes before the exchange, so flags from an earlier read cannot pass for fresh
    // ones when this one fails.
    status = MainWindowStatus{};
    status.lastTSet[0] = before.lastTSet[0];
    status.lastTSet[1] = before.lastTSet[1];
    reading.statusRead = device.ReadDeviceStatus(status.bus, status.channel[0], status.channel[1]);
    for (std::uint8_t ch = 0; ch < 2; ++ch) {
        // An absent channel is not asked; its entry in the reading keeps read = false and its last
        // setpoint stays in the status.
        if (!status.channel[ch].ChlPresent) continue;
        SetpointReading& setpoint = reading.setpoint[ch];
        // This is a reference into the status, so the exchange fills lastTSet directly and the
        // reading gets a copy afterwards. That copy is made after a failed read too, which is why
        // users of the reading must check its read flag first.
        float& tset = status.lastTSet[ch];
        setpoint.read = device.ReadSetpoint(ch, tset, setpoint.dtset, setpoint.d1, setpoint.d2);
        setpoint.tset = tset;
    }
    return reading;
}

std::vector<std::string> ReadAllDevicesStatus(protocol::TKT7200Adv& device,
                                              MainWindowStatus& status, bool quiet) {
    std::vector<std::string> lines;
    const DevicesStatusReading reading = ReadDevicesStatus(device, status);
    if (reading.statusRead) {
        lines.push_back("-------------------------------------------------");
        lines.push_back("Presence of devices on bus I2C:");
        lines.push_back(flagLine("\t\tisEEPROM \t\t\t= %d", status.bus.isEEPROM));
        lines.push_back(flagLine("\t\tisPCF8574DataLcd \t\t= %d", status.bus.isPCF8574DataLcd));
        lines.push_back(flagLine("\t\tisPCF8574CntrlLcd \t\t= %d", status.bus.isPCF8574CntrlLcd));
        lines.push_back(flagLine("\t\tisRTCDS1307 \t\t\t= %d", status.bus.isRTCDS1307));
        lines.push_back(flagLine("\t\tisKT7207 \t\t\t= %d", status.bus.isKT7207));
        listChannel(lines, "TEC1 channel status:", status.channel[0]);
        listChannel(lines, "TEC2 channel status:", status.channel[1]);
    } else {
        // A failed read leaves the flags at zero: both channels count as absent.
        lines.push_back("---------------------ERROR-----------------------");
    }
    for (int ch = 0; ch < 2; ++ch) {
        const SetpointReading& setpoint = reading.setpoint[ch];
        // Covers both an absent channel and a setpoint exchange that failed: neither gets a line.
        if (!setpoint.read) continue;
        char line[128];
        std::snprintf(line, sizeof line, "ChN:%d; TSet:%10.2f; dTSet:%10.2f; d1:%d; d2:%d", ch,
                      static_cast<double>(setpoint.tset), static_cast<double>(setpoint.dtset),
                      setpoint.d1, setpoint.d2);
        lines.push_back(line);
    }
    // Quiet mode drops only the text. The exchanges have been made and the status is already
    // updated.
    if (quiet) lines.clear();
    return lines;
}

} // namespace kt::settings
