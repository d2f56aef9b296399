#pragma once
// Two parameter images as dump text (stored snapshots, or a snapshot and the controller's
// image now), field by field, in the flash page's field names and formats.

#include "flash/image_compare.h"

#include <string_view>

namespace kt::journal {

// `first` is brought to the generation of `second`, as a restore of it into that
// controller would be; `fileText` of the result is `first`, `controllerText` is `second`.
flash::ImageComparison CompareImages(std::string_view first, std::string_view second);

} // namespace kt::journal
