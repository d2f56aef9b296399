// The command catalogue ("CmdFormat.ini") on arbitrary contents, then every loaded command
// used as the terminal uses it: found by its name, a request encoded, a reply decoded.

#include "terminal/command_catalogue.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    kt::terminal::TCommands catalogue;
    const kt::terminal::CatalogueLoadResult result = catalogue.LoadText(text);
    if (result.loaded != (catalogue.Count() > 0)) std::abort();
    if (catalogue.Count() > kt::terminal::kHighestCommandCode + 1u) std::abort();
    for (unsigned code = 0; code <= kt::terminal::kHighestCommandCode; ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        if (catalogue.SendFormat(byte).size() > kt::terminal::kMaxFormatLength ||
            catalogue.ReplyFormat(byte).size() > kt::terminal::kMaxFormatLength)
            std::abort();
    }
    for (const kt::terminal::TCMD& command : catalogue.Commands()) {
        if (!catalogue.FindByPrefix(command.name)) std::abort();
    }
    // One request and one reply by each format the file gave, from the file's own bytes.
    for (unsigned code = 0; code <= kt::terminal::kHighestCommandCode; ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        if (catalogue.SendFormat(byte).empty()) continue;
        catalogue.EncodeRequest(byte, text.substr(0, 64));
        catalogue.DecodeReply(byte, std::min<std::size_t>(size, 255), data, false);
    }
    return 0;
}
