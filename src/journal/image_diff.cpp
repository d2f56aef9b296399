#include "journal/image_diff.h"

#include "protocol/flash_image.h"

namespace kt::journal {

flash::ImageComparison CompareImages(std::string_view first, std::string_view second) {
    const auto generation = protocol::GenerationOfDumpFile(second);
    if (!generation) {
        flash::ImageComparison refused;
        refused.error = "the second image is no dump of either firmware generation (" +
                        std::to_string(second.size()) + " characters)";
        return refused;
    }
    return flash::CompareDumpWithController(first, second, *generation);
}

} // namespace kt::journal
