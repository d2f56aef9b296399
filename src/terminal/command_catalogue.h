#pragma once
// The command catalogue: what "CmdFormat.ini" says about each controller command (its
// category, description and the request and reply formats of command_format.h), in the
// order of the file, plus the two format tables indexed by command code.
//
// "CmdFormat.ini" has one section per command, named by the code in hexadecimal without
// prefix ([4B]); its keys are OUT (request format, default "h"), IN (reply format,
// default "h"), CATEGORY and DESCRIPTION (default empty). A key without a value takes
// its default. Codes above 7F are ignored; a section whose name is no hexadecimal number
// is skipped with a warning.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kt::terminal {

constexpr std::uint8_t kHighestCommandCode = 0x7F;
constexpr std::size_t kMaxFormatLength = 511;
// The reply format of the telemetry command when it is sent to the extended address 0300.
constexpr std::string_view kFixedTelemetryReplyFormat = "ul f f f f x x";

// One command of the catalogue.
struct TCMD {
    std::string category;
    std::string description;
    std::string name; // the section name as written in the file, e.g. "4B"
    std::string replyFormat;
    std::string sendFormat;
};

struct CatalogueLoadResult {
    bool loaded = false; // at least one command came from the file
    std::vector<std::string> warnings;
};

class TCommands {
public:
    // Replaces the catalogue and the format tables with the file's; a missing file, or one
    // larger than any catalogue, leaves them empty (the terminal then encodes nothing and
    // prints replies as nothing) with the reason among the warnings.
    CatalogueLoadResult Load(const std::filesystem::path& path);
    // The same from the file's text.
    CatalogueLoadResult LoadText(std::string_view text);

    void Add(const TCMD& command) { commands_.push_back(command); }
    std::size_t Count() const { return commands_.size(); }
    // A copy of the record; an index at or past the count throws std::out_of_range whose
    // text starts with "index out of range!" followed by where it was asked. (The
    // builtins stand in for std::source_location, which not every compiler we use has.)
    TCMD Get(std::size_t index, const char* file = __builtin_FILE(),
             int line = __builtin_LINE()) const;
    const std::vector<TCMD>& Commands() const { return commands_; }

    // The first record whose whole name begins `text`, ignoring letter case ("4b 01" finds
    // the record named 4B).
    std::optional<TCMD> FindByPrefix(std::string_view text) const;

    // The format tables; codes without a section have empty formats.
    const std::string& SendFormat(std::uint8_t code) const;
    const std::string& ReplyFormat(std::uint8_t code) const;

    // The request bytes of `text` by the code's send format; nothing for codes above 7F
    // or text the format cannot read (`error` says why).
    std::optional<std::vector<std::uint8_t>> EncodeRequest(std::uint8_t code, std::string_view text,
                                                           std::string* error = nullptr) const;
    // The reply as text by the code's reply format, or by the fixed telemetry format;
    // nothing for codes above 7F.
    std::optional<std::string> DecodeReply(std::uint8_t code, std::size_t length,
                                           const std::uint8_t* bytes, bool fixedFormat) const;

private:
    std::vector<TCMD> commands_;
    std::array<std::string, kHighestCommandCode + 1> sendFormats_;
    std::array<std::string, kHighestCommandCode + 1> replyFormats_;
};

} // namespace kt::terminal
