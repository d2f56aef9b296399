// kt7200 io: the KT7207 board's input programs, input lines and digital output.

#include "cli_command.h"
#include "cli_context.h"
#include "cli_values.h"

#include <ostream>

namespace kt::cli {
namespace {

int runIo(CliContext& context, const std::vector<std::string>& args) {
    if (!args.empty()) return context.usageError("io takes no arguments");
    protocol::TKT7200Adv* device = context.controller();
    if (!device) return kExitFailed;
    std::uint8_t programs[2] = {}, echo = 0, boardRegister = 0, output = 0;
    const bool ok = device->ReadInputPrograms(0, echo, programs[0]) &&
                    device->ReadInputPrograms(1, echo, programs[1]) &&
                    device->ReadParameter(protocol::kAreaKt7207, 0, boardRegister) &&
                    device->ReadDigitalOutput(output);
    if (!ok) {
        context.err() << "kt7200: the KT7207 board did not answer (status "
                      << device->GetLastStatus() << ", flags " << device->GetFlags() << ")\n";
        return kExitFailed;
    }
    const bool digital[2] = {!(boardRegister & protocol::kKt7207Line1NotInput),
                             !(boardRegister & protocol::kKt7207Line2NotInput)};
    std::ostream& out = context.out();
    if (context.options().json) {
        out << "{\"inputs\":[";
        for (int line = 0; line < 2; ++line)
            out << (line ? "," : "") << "{\"line\":" << line + 1
                << ",\"digital_input\":" << JsonBool(digital[line])
                << ",\"falling_program\":" << (programs[line] & 0x0F)
                << ",\"rising_program\":" << (programs[line] >> 4) << "}";
        out << "],\"register\":" << unsigned(boardRegister) << ",\"output\":" << unsigned(output)
            << "}\n";
        return kExitOk;
    }
    for (int line = 0; line < 2; ++line)
        out << "input " << line + 1 << ": " << (digital[line] ? "digital input" : "not an input")
            << ", falling edge starts program " << (programs[line] & 0x0F)
            << ", rising edge program " << (programs[line] >> 4) << "\n";
    out << "output: " << (output ? "on" : "off") << "\n";
    return kExitOk;
}

const CliCommandRegistration registration{
    {"io", "io  read the KT7207 board's input programs and output", runIo}};

} // namespace
} // namespace kt::cli
