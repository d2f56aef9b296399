#pragma once
// The commands of the kt7200 tool. Each command lives in its own file and registers
// itself with a static CliCommandRegistration, so adding one touches no other file.

#include <functional>
#include <string>
#include <vector>

namespace kt::cli {

class CliContext;

// Exit codes of the tool.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1; // the controller or a file said no
constexpr int kExitUsage = 2;  // the command line is wrong

// An option of one command: "--name VALUE", or a switch "--name" when `value` is empty.
struct CliOption {
    std::string name;
    std::string value;
    std::string help;
};

struct CliCommand {
    std::string name;
    std::string usage; // one line: arguments and what the command does
    // Gets the positional arguments in their order, then each option given as "--name" or
    // "--name" "value", however it was typed ("--name=value" included).
    std::function<int(CliContext&, const std::vector<std::string>& args)> run;
    std::vector<CliOption> options = {};
};

const std::vector<CliCommand>& CliCommands();

struct CliCommandRegistration {
    explicit CliCommandRegistration(CliCommand command);
};

} // namespace kt::cli
