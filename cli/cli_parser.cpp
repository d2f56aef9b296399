/*
 * Turns the command line into an Invocation, or into output and an exit code when nothing is to be
 * run. ParseCommandLine declares the global options and one CommandLine for each registered
 * command, lets CLI11 fill their variables, and then settles version, help, leftovers and a
 * missing command in that order. After that readGlobals checks the global values, and the chosen
 * CommandLine lists its arguments in the form a command's run function takes.
 */
#include "cli_parser.h"

#include "cli_values.h"

#include "protocol/baud_code.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <list>
#include <ostream>

namespace kt::cli {
namespace {

// The usage and the text of a command's one-line usage, split at its first double blank.
std::pair<std::string, std::string> splitUsage(const std::string& usage) {
    // A usage "get CH  reads a value" gives "get CH" and "reads a value"; a wider gap is skipped
    // whole, and without a gap the text is empty.
    const std::size_t gap = usage.find("  ");
    if (gap == std::string::npos) return {usage, ""};
    const std::size_t text = usage.find_first_not_of(' ', gap);
    return {usage.substr(0, gap), text == std::string::npos ? "" : usage.substr(text)};
}

void printCommandHelp(std::ostream& out, const CliCommand& command) {
    const auto [usage, text] = splitUsage(command.usage);
    out << "usage: kt7200 [OPTIONS] " << usage << "\n\n  " << text << "\n";
    if (!command.options.empty()) out << "\noptions of " << command.name << ":\n";
    for (const CliOption& option : command.options) {
        std::string name = option.name + (option.value.empty() ? "" : " " + option.value);
        // Pads to 18 columns but leaves at least two blanks before the help: 11 characters grow to
        // 18, 20 grow to 22.
        name.resize(std::max<std::size_t>(name.size() + 2, 18), ' ');
        out << "  " << name << option.help << "\n";
    }
    out << "\nThe global options (--port, --json...) are those of kt7200 --help.\n";
}

// One command as a CLI11 subcommand, and after parsing the arguments it takes.
class CommandLine {
public:
    CommandLine(CLI::App& parent, const CliCommand& command) : command_(command) {
        app_ = parent.add_subcommand(command.name, splitUsage(command.usage).second);
        app_->add_flag("-h,--help", help_);
        app_->add_option("arguments", positionals_);
        for (const CliOption& option : command.options) {
            // Only an option with a value gets an entry in values_, and arguments() relies on both
            // lists being filled in this same order. When such an option is given twice, the last
            // value counts.
            CLI::Option* added =
                option.value.empty()
                    ? app_->add_flag(option.name, option.help)
                    : app_->add_option(option.name, values_.emplace_back(), option.help)
                          ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
            options_.push_back(added);
        }
    }

    bool chosen() const { return app_->parsed(); }
    bool helpAsked() const { return help_; }
    const CliCommand& command() const { return command_; }

    std::vector<std::string> arguments() const {
        std::vector<std::string> args = positionals_;
        // Steps through values_ beside options_, moving on for each value option even when it was
        // not given. With options "--a X", "--b" and "--c Y", typing "--c 5 foo" gives foo, --c,
        // 5: the value of --a is stepped over and --b has none.
        auto value = values_.begin();
        for (std::size_t i = 0; i < options_.size(); ++i) {
            const bool takesValue = !command_.options[i].value.empty();
            if (options_[i]->count() > 0) {
                args.push_back(command_.options[i].name);
                if (takesValue) args.push_back(*value);
            }
            if (takesValue) ++value;
        }
        return args;
    }

private:
    const CliCommand& command_;
    CLI::App* app_ = nullptr;
    bool help_ = false;
    std::vector<std::string> positionals_;
    std::list<std::string> values_; // stable: CLI11 writes into them
    std::vector<CLI::Option*> options_;
};

struct GlobalText {
    std::string port, baud, address, adv, catalogue;
};

// The global options' typed values; empty, or the message of the first bad one.
std::string readGlobals(const GlobalText& text, GlobalOptions& options) {
    options.port = text.port;
    options.catalogue = text.catalogue;
    if (!text.baud.empty()) {
        const auto baud = ParseUnsigned(text.baud, 1, 4000000);
        const auto& rates = protocol::kBaudCodeRates;
        if (!baud || std::find(std::begin(rates), std::end(rates), *baud) == std::end(rates))
            return "bad value for --baud: " + text.baud +
                   " (the controller speaks 9600, 19200, 38400, 57600 or 115200)";
        options.baud = unsigned(*baud);
    }
    if (!text.address.empty()) {
        const auto address = ParseUnsigned(text.address, 0, 127);
        if (!address) return "bad value for --address: " + text.address + " (0..127)";
        options.address = unsigned(*address);
    }
    if (!text.adv.empty()) {
        const auto adv = ParseHexNumber(text.adv, 0xFFFF);
        if (!adv) return "bad value for --adv: " + text.adv + " (hexadecimal, 0000..FFFF)";
        options.advAddress = unsigned(*adv);
    }
    return {};
}

// CLI11's own words for a command line it could not read, said as the tool says them.
std::string parseErrorText(const CLI::ParseError& error) {
    const std::string what = error.what();
    // A text such as "--port: ..." is cut at its colon to leave the option's name; a mismatch that
    // does not start with a dash keeps CLI11's wording.
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) && what.rfind("-", 0) == 0)
        return "missing value after " + what.substr(0, what.find(':'));
    return what;
}

// The dash is tested first, so "-x" is an unknown option with or without a command; a plain word
// is an unknown command while none was chosen, and an unexpected argument otherwise.
std::string extraText(const std::string& arg, const CommandLine* chosen) {
    if (arg.rfind("-", 0) == 0)
        return "unknown option " + arg + " (see kt7200 " +
               (chosen ? chosen->command().name + " " : "") + "--help)";
    if (!chosen) return "unknown command " + arg + " (see kt7200 --help)";
    return "unexpected argument " + arg;
}

} // namespace

void PrintUsage(std::ostream& out) {
    out << "usage: kt7200 [--port PATH] [--baud N] [--address N] [--adv HEX] [--json]\n"
           "              [--catalogue FILE] [--symbolic] COMMAND [ARGS]\n\n"
           "  --port PATH       the controller's command port (e.g. /dev/ttyUSB0)\n"
           "  --baud N          baud rate of the port: 9600, 19200 (default), 38400, 57600\n"
           "                    or 115200\n"
           "  --address N       network address of the controller, 0..127 (default 1)\n"
           "  --adv HEX         extended address of the controller (default 0200)\n"
           "  --json            results as JSON on stdout, one object a line (JSON Lines)\n"
           "  --catalogue FILE  command catalogue (default: the CmdFormat.ini installed with\n"
           "                    the program, or beside it)\n"
           "  --symbolic        symbolic WAKE mode for send and macro (data as text)\n"
           "  --version         the tool's version\n"
           "  -h, --help        this help; after a command (kt7200 status --help), the help\n"
           "                    of that command\n"
           "\ncommands:\n";
    for (const CliCommand& command : CliCommands())
        out << "  " << command.usage << "\n";
}

std::optional<Invocation> ParseCommandLine(const std::vector<std::string>& args, std::ostream& out,
                                           std::ostream& err, int& exitCode) {
    CLI::App app("", "kt7200");
    // Without a name this removes CLI11's built-in help flag, which would end the parse with an
    // exception that the catch below reports as an error. Subcommands copy such settings when they
    // are added, so these calls must come before that.
    app.set_help_flag();
    // Unrecognised words stay in remaining() for extraText to word instead of making parse throw.
    app.allow_extras();
    app.fallthrough(); // the global options stand before or after the command
    // One command a line: after it, a word such as "get" in "pid get 1" is its argument.
    app.require_subcommand(0, 1);
    GlobalText text;
    bool json = false, symbolic = false, help = false, version = false;
    app.add_option("--port", text.port);
    app.add_option("--baud", text.baud);
    app.add_option("--address", text.address);
    app.add_option("--adv", text.adv);
    app.add_option("--catalogue", text.catalogue);
    app.add_flag("--json", json);
    app.add_flag("--symbolic", symbolic);
    app.add_flag("-h,--help", help);
    app.add_flag("--version", version);
    // A list, since CLI11 keeps references to members of each CommandLine and a growing vector
    // would move them.
    std::list<CommandLine> commands;
    for (const CliCommand& command : CliCommands())
        commands.emplace_back(app, command);

    // Holds for each return below that does not set it, the successful one included, so the caller
    // can go by exitCode only when no Invocation came back.
    exitCode = kExitUsage;
    try {
        // CLI11 takes the arguments last first.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        err << "kt7200: " << parseErrorText(error) << "\n";
        return std::nullopt;
    }
    const auto chosen = std::find_if(commands.begin(), commands.end(),
                                     [](const CommandLine& line) { return line.chosen(); });
    const CommandLine* command = chosen == commands.end() ? nullptr : &*chosen;
    // Version and help are answered before leftovers and global values are checked: "--baud 5
    // --help" prints the help and gives kExitOk.
    if (version) {
        out << "kt7200 " << KT_VERSION << "\n";
        exitCode = kExitOk;
        return std::nullopt;
    }
    if (command && command->helpAsked()) {
        printCommandHelp(out, command->command());
        exitCode = kExitOk;
        return std::nullopt;
    }
    if (help) {
        PrintUsage(out);
        exitCode = kExitOk;
        return std::nullopt;
    }
    // Leaves on its first pass, so just the first leftover is reported; the argument true adds
    // those the subcommand collected.
    for (const std::string& extra : app.remaining(true)) {
        err << "kt7200: " << extraText(extra, command) << "\n";
        return std::nullopt;
    }
    if (!command) {
        PrintUsage(err);
        return std::nullopt;
    }
    Invocation invocation;
    invocation.options.json = json;
    invocation.options.symbolic = symbolic;
    const std::string error = readGlobals(text, invocation.options);
    if (!error.empty()) {
        err << "kt7200: " << error << "\n";
        return std::nullopt;
    }
    // Points into the list from CliCommands(), not into the local CommandLine, so it stays valid
    // after the return.
    invocation.command = &command->command();
    invocation.args = command->arguments();
    return invocation;
}

} // namespace kt::cli
