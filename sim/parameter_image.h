#pragma once
// The virtual controller's parameter image and thermistor table block.
//
// The image is built from the controller's settings whenever it is read, so a setting
// changed by command shows in the next dump; a dump written back sets the settings from
// it. Bytes no setting stands for (ADC calibration, filters, offsets ...) are kept as they
// were written, and so is the identification (info text, serial number) of a written image.
// The network address and the communication settings of a written image are stored but
// only take effect through their own commands, as the link depends on them; those
// commands note their new values in the image.

#include "firmware.h"

#include <string>
#include <string_view>

namespace kt::sim {

// Call with the firmware's state lock held.
int ImageGenerationLocked(SimFirmware& firmware);
std::string DumpTextLocked(SimFirmware& firmware);
// False, with nothing changed, for a dump that is not complete and sound.
bool StoreDumpTextLocked(SimFirmware& firmware, std::string_view dump);
// After the address (0x07) or the communication settings (0x4B) changed.
void NoteAddressLocked(SimFirmware& firmware);
void NoteCommunicationLocked(SimFirmware& firmware);
// 32 lines of 16 characters; a line whose last two characters are "55" holds a valid
// calibration.
std::string TableBlockLocked(SimFirmware& firmware);

} // namespace kt::sim
