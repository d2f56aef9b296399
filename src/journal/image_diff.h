#pragma once
// Two parameter images as dump text (stored snapshots, or a snapshot and the controller's
// image now), field by field, in the flash page's field names and formats.

#include "flash/image_compare.h"

#include <string>
#include <string_view>

namespace kt::journal {

// An image and what the messages call it: "snapshot #12".
struct NamedImage {
    std::string_view dump;
    std::string name;
};

// `first` is brought to the generation of `second`, as a restore of it into that
// controller would be; `fileText` of the result is `first`, `controllerText` is `second`.
// An image that is no sound dump is refused by its name.
flash::ImageComparison CompareImages(const NamedImage& first, const NamedImage& second);

} // namespace kt::journal
