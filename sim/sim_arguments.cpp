/*
 * Turns the simulator's command-line words into a SimArguments and holds the usage text.
 * ParseSimArguments walks the list once, taking the flags that stand alone first and then pairs of
 * option and value, and hands numeric values to small parsers that check both text and range.
 * Those parsers write their output only on success. Values go straight into the caller's
 * structure, so an option not given keeps what was there, and after a failure the options before
 * the bad one are already stored.
 */
#include "sim_arguments.h"

#include "sim_bus.h"
#include "protocol/service_access.h"

#include <charconv>
#include <cstdlib>

namespace kt::sim {

// The defaults and ranges in this text are tied to nothing in the code: the defaults come from the
// option structures and the ranges from ParseSimArguments, so a change there needs a change here.
const char* const kSimUsage =
    "usage: kt7200-sim [options]\n"
    "  --firmware 332|333|334|340   firmware generation (default 334)\n"
    "  --address N                  network address 0..127 (default 1)\n"
    "  --bus A,B,...                several controllers on one RS-485 line at these\n"
    "                               addresses (1..127), each with its own state; serial\n"
    "                               numbers count up from --serial in the order given;\n"
    "                               the free-running port carries the first one's lines\n"
    "  --adv HEX                    extended address (default 0200)\n"
    "  --interface rs232|rs485      interface the controller reports (default rs232)\n"
    "  --wake bin|sym               WAKE mode: binary, or symbolic (data as hexadecimal\n"
    "                               text, \"0200 01\"; replies \"00 01 01 00 00\")\n"
    "  --baud-code 0..4             9600, 19200, 38400, 57600, 115200 (default 1); a client\n"
    "                               at another speed hears garbage and is heard as such\n"
    "  --unit k|c                   temperature unit option (default k)\n"
    "  --serial N                   serial number (default 1234)\n"
    "  --speed F                    model seconds per real second (default 1; 0 stops it)\n"
    "  --zmeter-seconds S           silence of a Z measurement or auto-PID (default 20)\n"
    "  --restart-seconds S          silence after the reset command (default 1)\n"
    "  --absent 1|2                 declare a channel absent (may be repeated)\n"
    "  --no-kt7207                  no digital input-output board\n"
    "  --load OHMS                  resistor on the outputs for DAC tuning (default: open)\n"
    "  --references OHMS[,OHMS...]  reference resistors connected in turn during a manual\n"
    "                               input calibration (default 10000,4700)\n"
    "  --noise N                    garbage bytes before every reply\n"
    "  --drop P                     probability 0..1 that a reply is lost\n"
    "  --corrupt P                  probability 0..1 that a reply has a bad CRC\n"
    "  --delay-ms D                 delay before every reply\n"
    "  --wire-time                  pace all output (replies, dumps, free-running lines)\n"
    "                               at the baud rate the client set\n"
    "  --seed N                     seed of the fault generator\n"
    "  --access-code XXXX           the four characters that open service access\n"
    "                               (command 0x02; default 7200)\n"
    "  --ports-file F               also write the two port paths to F\n"
    "Signals SIGUSR1 and SIGUSR2 toggle the KT7207 board's inputs 1 and 2: each is an edge\n"
    "that starts the program configured for it on that input's channel.\n";

namespace {

// The number is read as a long and checked against lo and hi before it is narrowed, so 300 for a
// one-byte field is refused rather than wrapped to 44. The caller must pass bounds that fit T.
// With base 16, "0200" gives 512; from_chars takes no "0x" prefix, plus sign or leading space.
template <typename T>
bool parseInt(const std::string& text, T& out, long lo, long hi, int base = 10) {
    long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // ec covers empty text and overflow; the end test covers trailing characters, as in "12x".
    if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi)
        return false;
    out = static_cast<T>(value);
    return true;
}

bool parseReal(const std::string& text, double& out, double lo, double hi) {
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // Empty text needs its own test, because strtod then stops at the terminator and looks as if
    // it had read a whole number 0. The negated range check also refuses "nan", which strtod
    // accepts.
    if (text.empty() || *end != '\0' || !(value >= lo && value <= hi)) return false;
    out = value;
    return true;
}

bool parseProbability(const std::string& text, double& out) {
    return parseReal(text, out, 0.0, 1.0);
}

// "10000,4700": one or more resistances of 1 Ohm to 10 MOhm.
bool parseReferences(const std::string& text, std::vector<double>& out) {
    std::vector<double> values;
    std::size_t begin = 0;
    while (true) {
        const std::size_t comma = text.find(',', begin);
        double value = 0;
        // For the last item comma is npos, and the huge length makes substr run to the end.
        // "10000,4700" has its comma at 5, so the items are substr(0, 5) and then everything from
        // 6.
        if (!parseReal(text.substr(begin, comma - begin), value, 1.0, 1e7)) return false;
        values.push_back(value);
        if (comma == std::string::npos) break;
        // After a trailing comma begin equals the text's size, which substr allows; the empty item
        // is then refused by parseReal.
        begin = comma + 1;
    }
    out = std::move(values);
    return true;
}

} // namespace

bool ParseSimArguments(const std::vector<std::string>& args, SimArguments& out,
                       std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        // The flags without a value are handled before the test for a missing value, so that one
        // of them can be the last argument.
        if (name == "--wire-time") {
            out.faults.wireTime = true;
            continue;
        }
        if (name == "--no-kt7207") {
            out.options.kt7207 = false;
            continue;
        }
        if (i + 1 >= args.size()) {
            // rfind with position 0 tries only the start of the word, so this asks whether name
            // begins with "--". An unknown option in last place is reported as missing its value.
            error = name.rfind("--", 0) == 0 ? "missing value after " + name
                                             : "unexpected argument " + name;
            return false;
        }
        // The next word is taken as the value whatever it looks like: "--drop --noise" reports a
        // bad value for --drop. The loop's own increment then moves on to the next option.
        const std::string& value = args[++i];
        bool ok = true;
        if (name == "--firmware")
            ok = parseInt(value, out.options.firmware, 300, 999);
        else if (name == "--address")
            ok = parseInt(value, out.options.address, 0, 127);
        else if (name == "--bus")
            ok = ParseBusAddresses(value, out.bus);
        else if (name == "--adv")
            ok = parseInt(value, out.options.advAddress, 0, 0xFFFF, 16);
        else if (name == "--interface") {
            // The digits are accepted as well as the words. An unknown word sets 0 on the next
            // line but is still reported below, through ok.
            ok = value == "rs232" || value == "rs485" || value == "0" || value == "1";
            out.options.interface = (value == "rs485" || value == "1") ? 1 : 0;
        } else if (name == "--wake") {
            ok = value == "bin" || value == "sym" || value == "0" || value == "1";
            out.options.wakeMode = (value == "sym" || value == "1") ? 1 : 0;
        } else if (name == "--baud-code")
            ok = parseInt(value, out.options.baudCode, 0, 4);
        else if (name == "--unit") {
            ok = value == "k" || value == "c" || value == "0" || value == "1";
            out.options.unit = (value == "c" || value == "1") ? 1 : 0;
        } else if (name == "--serial")
            ok = parseInt(value, out.options.serialNumber, 0, 32767);
        else if (name == "--speed")
            ok = parseReal(value, out.options.speed, 0.0, 10000.0);
        else if (name == "--load")
            ok = parseReal(value, out.options.loadOhms, 0.001, 1e6);
        else if (name == "--references")
            ok = parseReferences(value, out.options.referenceOhms);
        else if (name == "--zmeter-seconds")
            ok = parseReal(value, out.options.zmeterSeconds, 0.0, 3600.0);
        else if (name == "--restart-seconds")
            ok = parseReal(value, out.options.restartSeconds, 0.0, 600.0);
        else if (name == "--absent") {
            unsigned channel = 0;
            ok = parseInt(value, channel, 1, 2);
            // Channel 1 sets bit 0 and channel 2 bit 1. The OR lets the option repeat: both
            // channels give 3, and naming one twice changes nothing.
            if (ok) out.options.absentChannels |= std::uint8_t(1u << (channel - 1));
        } else if (name == "--noise")
            ok = parseInt(value, out.faults.noiseBytes, 0, 100000);
        else if (name == "--drop")
            ok = parseProbability(value, out.faults.dropProbability);
        else if (name == "--corrupt")
            ok = parseProbability(value, out.faults.corruptProbability);
        else if (name == "--delay-ms")
            ok = parseInt(value, out.faults.delayMs, 0, 600000);
        else if (name == "--seed")
            ok = parseInt(value, out.faults.seed, 0, 0x7FFFFFFF);
        else if (name == "--access-code") {
            ok = protocol::IsAccessCode(value);
            if (ok) out.options.accessCode = value;
        } else if (name == "--ports-file")
            out.portsFile = value;
        else {
            error = "unknown option " + name;
            return false;
        }
        if (!ok) {
            error = "bad value for " + name + ": " + value;
            return false;
        }
    }
    // When an option is given more than once the last value holds, except for --absent, which adds
    // up.
    return true;
}

} // namespace kt::sim
