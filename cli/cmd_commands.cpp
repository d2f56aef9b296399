// kt7200 commands: the command catalogue, one command a line (code, category, request
// format, reply format, description, separated by tabs).

#include "cli_command.h"
#include "cli_context.h"

#include "common/json_text.h"

#include <ostream>

namespace kt::cli {
namespace {

// Works from the context's catalogue alone and never asks for the controller, so the listing does
// not depend on one.
int runCommands(CliContext& context, const std::vector<std::string>& args) {
    if (!args.empty()) return context.usageError("commands takes no arguments");
    const terminal::TCommands& catalogue = context.catalogue();
    // An empty catalogue is a failure, so that a script does not take an empty listing for a good
    // one.
    if (catalogue.Count() == 0) {
        context.err() << "kt7200: the command catalogue is empty\n";
        return kExitFailed;
    }
    for (const terminal::TCMD& command : catalogue.Commands()) {
        // Each command is a JSON object on its own line, not an element of one array, so the
        // output can be read line by line.
        if (context.options().json) {
            context.out() << "{\"code\":" << common::JsonString(command.name)
                          << ",\"category\":" << common::JsonString(command.category)
                          << ",\"request_format\":" << common::JsonString(command.sendFormat)
                          << ",\"reply_format\":" << common::JsonString(command.replyFormat)
                          << ",\"description\":" << common::JsonString(command.description)
                          << "}\n";
            continue;
        }
        // The same five fields in the same order as the JSON form; here position alone identifies
        // them.
        context.out() << command.name << '\t' << command.category << '\t' << command.sendFormat
                      << '\t' << command.replyFormat << '\t' << command.description << '\n';
    }
    return kExitOk;
}

const CliCommandRegistration registration{
    {"commands", "commands  list the command catalogue (code, category, OUT, IN, description)",
     runCommands}};

} // namespace
} // namespace kt::cli
