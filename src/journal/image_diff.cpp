/*
 * Compares two dump texts field by field after checking that both are sound. The first image with
 * a problem ends the comparison, and its message comes back in the result's error.
 */
#include "journal/image_diff.h"

#include "protocol/flash_image.h"

namespace kt::journal {
namespace {

// Why `image` cannot be compared, or nothing.
std::string problemOf(const NamedImage& image) {
    const auto generation = protocol::GenerationOfDumpFile(image.dump);
    if (!generation)
        return image.name + " is no parameter image of either firmware generation (" +
               std::to_string(image.dump.size()) + " characters)";
    const protocol::DumpCheck check = protocol::CheckDump(image.dump, *generation);
    return check.ok() ? std::string() : image.name + ": " + check.Describe();
}

} // namespace

flash::ImageComparison CompareImages(const NamedImage& first, const NamedImage& second) {
    for (const NamedImage* image : {&first, &second}) {
        if (std::string problem = problemOf(*image); !problem.empty()) {
            flash::ImageComparison refused;
            refused.error = std::move(problem);
            return refused;
        }
    }
    // The generation is read without a test because problemOf has already refused a second image
    // that has none; the first image may be of the other generation.
    return flash::CompareDumpWithController(first.dump, second.dump,
                                            *protocol::GenerationOfDumpFile(second.dump));
}

} // namespace kt::journal
