// kt7200 image FILE | --device | --compare FILE: the fields of a parameter image, from a
// dump file (no controller needed) or read from the controller; or the fields in which a
// dump file differs from the controller's image, what a restore of it would change.

#include "cli_command.h"
#include "cli_values.h"
#include "flash_link.h"

#include "common/json_text.h"
#include "flash/flash_backup.h"
#include "flash/image_compare.h"
#include "protocol/flash_image.h"

#include <cstdio>
#include <ostream>
#include <utility>

namespace kt::cli {
namespace {

using protocol::FlashImage;

// Joins the elements into a JSON array. The format function must return finished JSON, as nothing
// is escaped here: 0.5 and 2 through number give "[0.5,2]", and an empty range gives "[]".
template <typename Range, typename Format> std::string list(const Range& values, Format format) {
    std::string text = "[";
    for (const auto& value : values) {
        if (text.size() > 1) text += ",";
        text += format(value);
    }
    return text + "]";
}

std::string number(float value) {
    return JsonNumber(value);
}
// std::to_string is overloaded and so cannot be passed to list by its name; this fixes one form of
// it.
std::string integer(unsigned value) {
    return std::to_string(value);
}
// JSON has no hexadecimal numbers, so the three bytes become a quoted string, each padded to two
// digits: 0x0A, 0x00, 0xFF give "0A00FF".
std::string hexBytes(const std::array<std::uint8_t, 3>& bytes) {
    // Six digits and the terminator take seven of the eight characters.
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", bytes[0], bytes[1], bytes[2]);
    return common::JsonString(text);
}

using Fields = std::vector<std::pair<std::string, std::string>>;

// Lists the image as pairs of key and finished JSON value, in output order. Both output forms
// print this one list, so a field added here appears in both. Each value must already be valid
// JSON, because print does not escape it.
Fields fieldsOf(const FlashImage& image, const protocol::DumpCheck& check) {
    Fields f;
    // Only this generation gets the serial number and the option fields below, so a reader of the
    // output must treat those keys as optional.
    const bool newer = image.generation == protocol::kGeneration334;
    f.emplace_back("generation", integer(unsigned(image.generation)));
    f.emplace_back("complete", JsonBool(check.ok()));
    // The key exists only when the check failed. The remaining fields are listed all the same,
    // which shows what could be decoded.
    if (!check.ok()) f.emplace_back("problem", common::JsonString(check.Describe()));
    f.emplace_back("address", integer(image.address));
    f.emplace_back("info", common::JsonString(image.InfoText()));
    if (newer) {
        f.emplace_back("serial_number", integer(image.serialNumber));
        f.emplace_back("fast_measurements", JsonBool(image.fastMeasurements()));
        f.emplace_back("boot_screen", integer(image.bootScreen()));
        f.emplace_back("temperature_unit", integer(image.temperatureUnit()));
    }
    f.emplace_back("dac", list(image.dac, number));
    f.emplace_back("adc", list(image.adc, number));
    f.emplace_back("adc_filters", list(image.adcFilters, integer));
    f.emplace_back("register_offsets", list(image.registerOffsets, hexBytes));
    f.emplace_back("output_limit_codes", list(image.outputLimitCodes, integer));
    f.emplace_back("output_limits", list(image.outputLimits, number));
    f.emplace_back("pid", list(image.pid, number));
    f.emplace_back("zmeter", list(image.zmeter, number));
    // Each boot entry becomes a nested object; its parts are numbers, so it can be assembled
    // without escaping.
    f.emplace_back("boot", list(image.boot, [](const FlashImage::Boot& b) {
                       return "{\"mode\":" + integer(b.mode()) +
                              ",\"program\":" + integer(b.program()) +
                              ",\"time\":" + integer(b.time) + "}";
                   }));
    f.emplace_back("limits", list(image.limits, [](const FlashImage::TemperatureLimit& l) {
                       return "{\"max\":" + number(l.max) + ",\"min\":" + number(l.min) +
                              ",\"time\":" + integer(l.time) + "}";
                   }));
    f.emplace_back("criterion_counts", list(image.criterionCounts, integer));
    f.emplace_back("criterion_bands", list(image.criterionBands, number));
    f.emplace_back("pga", list(image.pga, integer));
    // Here list is used inside list: each thermistor object holds its own array of coefficients.
    f.emplace_back("thermistors", list(image.thermistors, [](const FlashImage::Thermistor& t) {
                       return "{\"degree\":" + integer(t.degree()) +
                              ",\"current\":" + JsonBool(t.current()) +
                              ",\"coefficients\":" + list(t.coefficients, number) + "}";
                   }));
    f.emplace_back("wake_interface", integer(image.wakeInterface()));
    f.emplace_back("wake_mode", integer(image.wakeMode()));
    f.emplace_back("wake_baud_code", integer(image.wakeBaudCode()));
    f.emplace_back("digital_output", JsonBool(image.digitalOutput()));
    f.emplace_back("t_regulation_voltage", list(image.tRegulationVoltage, number));
    f.emplace_back("digital_programs", list(image.digitalPrograms, integer));
    f.emplace_back("checksum", integer(image.checksum));
    return f;
}

// The plain form prints the same JSON values, one "key value" pair a line, so texts keep their
// quotes and arrays their brackets.
void print(CliContext& context, const Fields& fields) {
    std::ostream& out = context.out();
    if (!context.options().json) {
        for (const auto& [key, value] : fields)
            out << key << " " << value << "\n";
        return;
    }
    // The keys are written unescaped, which holds as long as fieldsOf uses plain words for them.
    out << "{";
    for (std::size_t i = 0; i < fields.size(); ++i)
        out << (i ? "," : "") << "\"" << fields[i].first << "\":" << fields[i].second;
    out << "}\n";
}

// Reads the file before asking for the controller, so an unreadable file is reported without
// needing a connection.
int runCompare(CliContext& context, const std::string& file) {
    std::string text, error;
    if (!flash::ReadDumpFile(file, text, error)) {
        context.err() << "kt7200: " << error << "\n";
        return kExitFailed;
    }
    protocol::TKT7200Adv* device = FlashController(context);
    if (!device) return kExitFailed;
    // The controller's image is read in the layout of its own firmware, whatever generation the
    // file has; the comparison reports the file's generation separately.
    const int generation = protocol::GenerationOfFirmware(device->FirmwareVersion());
    const protocol::DumpRead read = device->ReadFlashDump(generation);
    if (read.sent != 1) {
        context.err() << "kt7200: the dump read could not be started\n";
        return kExitFailed;
    }
    const flash::ImageComparison comparison =
        flash::CompareDumpWithController(text, read.dump, generation);
    // A failed comparison prints only its error, never a count that could pass for "no
    // differences".
    if (!comparison.ok) {
        context.err() << "kt7200: " << comparison.error << "\n";
        return kExitFailed;
    }
    std::ostream& out = context.out();
    if (context.options().json) {
        out << "{\"generation\":" << comparison.generation
            << ",\"file_generation\":" << comparison.fileGeneration
            << ",\"differences\":" << comparison.differences << ",\"fields\":[";
        // The comma depends on a flag and not on the index, because equal fields are skipped and
        // the first one printed may be anywhere in the list.
        bool first = true;
        for (const flash::ComparedField& field : comparison.fields) {
            if (!field.differs) continue;
            out << (first ? "" : ",") << "{\"name\":" << common::JsonString(field.name)
                << ",\"group\":" << common::JsonString(field.group)
                << ",\"file\":" << common::JsonString(field.fileText)
                << ",\"controller\":" << common::JsonString(field.controllerText) << "}";
            first = false;
        }
        out << "]}\n";
    } else {
        for (const flash::ComparedField& field : comparison.fields)
            if (field.differs)
                out << field.name << " file " << field.fileText << " controller "
                    << field.controllerText << "\n";
        // The total counts the equal fields too. When nothing differs, this line is the whole
        // output, for example "0 of 40 fields differ" for 40 fields.
        out << comparison.differences << " of " << comparison.fields.size() << " fields differ\n";
    }
    // Differences do not make the command fail: a script has to read the count, not the exit code.
    return kExitOk;
}

// Gets a dump text and its generation from either source, then decodes and prints them in one
// common path.
int runImage(CliContext& context, const std::vector<std::string>& args) {
    // Tested before the argument count, since this is the only form with two arguments.
    if (args.size() == 2 && args[0] == "--compare") return runCompare(context, args[1]);
    if (args.size() != 1) return context.usageError("image needs FILE, --device or --compare FILE");
    std::string dump;
    int generation = 0;
    if (args[0] == "--device") {
        protocol::TKT7200Adv* device = FlashController(context);
        if (!device) return kExitFailed;
        // For an image from the controller, the firmware version decides the generation.
        generation = protocol::GenerationOfFirmware(device->FirmwareVersion());
        protocol::DumpRead read = device->ReadFlashDump(generation);
        // Only a read that could not start ends here; what the received text is worth is judged by
        // the check after decoding.
        if (read.sent != 1) {
            context.err() << "kt7200: the dump read could not be started\n";
            return kExitFailed;
        }
        dump = std::move(read.dump);
    } else {
        std::string error;
        if (!flash::ReadDumpFile(args[0], dump, error)) {
            context.err() << "kt7200: " << error << "\n";
            return kExitFailed;
        }
        // A file comes with no firmware version to go by, so its generation is judged from the
        // dump text itself.
        const auto fileGeneration = protocol::GenerationOfDumpFile(dump);
        // Without a generation the text cannot be decoded, so a file of neither form is refused
        // before anything is printed.
        if (!fileGeneration) {
            context.err() << "kt7200: " << args[0]
                          << " is no dump (\"0110\" and 548 characters or \"0112\" and 552)\n";
            return kExitFailed;
        }
        generation = *fileGeneration;
    }
    const protocol::DecodedDump decoded = protocol::DecodeDump(dump, generation);
    // Printed before the check is judged: a damaged image still shows its fields, with "complete"
    // false and the problem named.
    print(context, fieldsOf(decoded.image, decoded.check));
    // The failure exit code comes after a full listing, so output on the standard stream does not
    // by itself mean that the image is good.
    if (!decoded.check.ok()) {
        context.err() << "kt7200: " << decoded.check.Describe() << "\n";
        return kExitFailed;
    }
    return kExitOk;
}

const CliCommandRegistration registration{
    {"image",
     "image FILE|--device|--compare FILE  the decoded fields of a parameter image, or where a "
     "file differs from the controller's",
     runImage,
     {{"--device", "", "read the image from the controller"},
      {"--compare", "FILE", "the fields in which FILE differs from the controller's image"}}}};

} // namespace
} // namespace kt::cli
