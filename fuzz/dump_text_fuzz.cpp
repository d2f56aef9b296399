// The dump text of the parameter image, as a dump file or the controller gives it, on
// arbitrary contents. A sound dump decodes to fields that encode back to the same text and
// converts to the other generation and back to a sound dump; any text is compared with the
// controller's image as the flash page does it.

#include "flash/image_compare.h"
#include "protocol/flash_image.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace kt::protocol;

std::string soundBlankDump(int generation) {
    std::string dump = BlankDump(generation);
    StoreDumpChecksum(dump, generation);
    return dump;
}

void checkSoundDump(const std::string& text, int generation) {
    const DecodedDump decoded = DecodeDump(text, generation);
    if (!decoded.check.ok()) std::abort();
    const std::vector<std::uint8_t> bytes = ImageBytesOfDump(text, generation).bytes;
    if (EncodeImageBytes(decoded.image) != bytes) std::abort();
    if (!SameDumpText(DumpOfImageBytes(bytes), text)) std::abort();
    kt::flash::ImageFields(decoded.image);

    const int other = generation == kGeneration333 ? kGeneration334 : kGeneration333;
    const std::string converted = ConvertDumpText(text, generation, other);
    if (!CheckDump(converted, other).ok()) std::abort();
    if (!CheckDump(ConvertDumpText(converted, other, generation), generation).ok()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (int generation : {kGeneration333, kGeneration334}) {
        const DumpCheck check = CheckDump(text, generation);
        if (check.ok() != check.Describe().empty()) std::abort();
        if (check.ok()) checkSoundDump(text, generation);
        const DumpBytes bytes = ImageBytesOfDump(text, generation);
        if (bytes.bytes.size() != ImageBytes(generation)) std::abort();
        DecodeDump(text, generation);
        const kt::flash::ImageComparison comparison =
            kt::flash::CompareDumpWithController(text, soundBlankDump(generation), generation);
        if (!comparison.ok && comparison.error.empty()) std::abort();
    }
    if (const auto generation = GenerationOfDumpFile(text))
        if (*generation != kGeneration333 && *generation != kGeneration334) std::abort();
    return 0;
}
