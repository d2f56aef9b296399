#pragma once
// The parameter image as the flash page shows it: every decoded field under its edit name
// (with the generation as suffix, "edPID1334") and its group label, formatted as shown.
// Comparing a dump file with the controller's image lists the same fields side by side,
// so a user sees what a restore would change before doing it.

#include "protocol/flash_image.h"

#include <string>
#include <string_view>
#include <vector>

namespace kt::flash {

struct ImageField {
    std::string name;  // the edit's name: "edAddress333", "edSerNum334"
    std::string group; // the label it stands under: "DAC calibration coefficients"
    std::string text;  // as shown: "0A", "1.2500E+00", "298.15"
    // Shown only from firmware 340 on (boot screen and temperature unit).
    bool needs340 = false;
};

// What the generation-334 view shows in a channel's boot program field (edBoot2 / edBoot5)
// when the boot mode is T-regulation or PID (2, 3): the setpoint last read from the
// controller [K], instead of the program number.
struct LastSetpoints {
    float setpointK[2] = {0, 0};
};

std::vector<ImageField> ImageFields(const protocol::FlashImage& image,
                                    const LastSetpoints* setpoints = nullptr);

struct ComparedField {
    std::string name;
    std::string group;
    std::string fileText;
    std::string controllerText;
    bool differs = false;
};

struct ImageComparison {
    bool ok = false;
    std::string error;      // why the file cannot be compared
    int generation = 0;     // of the controller; the file is converted to it
    int fileGeneration = 0; // of the file as written
    std::vector<ComparedField> fields;
    std::size_t differences = 0;
};

// Compares the text of a dump file with the controller's dump of `generation`. A file that
// is no sound dump of either generation is refused with the reason, as a restore refuses it.
ImageComparison CompareDumpWithController(std::string_view fileText,
                                          std::string_view controllerDump, int generation);

} // namespace kt::flash
