#pragma once
// Backing the controller's parameter image up into a dump file and restoring it.
//
// A dump file holds exactly the dump text of one firmware generation: "0110" and 548
// characters, or "0112" and 552. Restoring checks the file, converts it to the
// controller's generation, writes it and verifies the write by reading it back; the
// controller then takes the network address stored in the image. The caller decides what
// to show; the question about a file from another controller is asked through a callback.

#include "app/port_table.h"
#include "protocol/kt7200_adv.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kt::app {

constexpr char kBackupCaption[] = "Backup";
constexpr char kBackupDone[] = "Congratulations. Backup file successfully completed.";
constexpr char kRestoreCaption[] = "Restore FLASH";
constexpr char kRestoreDone[] =
    "Congratulations!\nConfiguration file was successfully stored into controller.";
constexpr char kRestoreWrong[] =
    "Warning.\nWrong restore FLASH memory. Please restart controller and try again.";
constexpr char kDeviceIdCaption[] = "Warning.";
constexpr char kDeviceIdMismatch[] = "Error comparison. Device ID of the file does not match the "
                                     "ID of the controller.\nContinue? You are sure?";

enum class FlashOutcome {
    Done,
    NotSent,   // the dump read was not announced (port closed or busy); nothing happened
    BadDump,   // the controller's dump arrived short or damaged; no file was written
    FileError, // the file could not be read or written
    Refused,   // the user declined a file from another controller
    Rejected,  // the file is no dump of either generation
    WriteFailed,
};

struct FlashResult {
    FlashOutcome outcome = FlashOutcome::Done;
    std::string message; // the text to show: one of the messages above, or why it failed
    std::vector<std::string> warnings;
    int generation = 0;                  // of the controller
    std::optional<std::uint8_t> address; // the address the controller took after a restore
    bool ok() const { return outcome == FlashOutcome::Done; }
};

// Asked when the file's device identification differs from the controller's; true goes on.
using ConfirmForeignDevice = std::function<bool()>;

// The generation of the identified controller.
int ControllerGeneration(const protocol::TKT7200Adv& device);

// Reads the controller's dump and writes it to `file` (replacing it); decodes it.
FlashResult BackupFlash(protocol::TKT7200Adv& device, const std::filesystem::path& file);

// Restores `file` into the controller (see above) and decodes both generations' buffers.
FlashResult RestoreFlash(protocol::TKT7200Adv& device, const std::filesystem::path& file,
                         const ConfirmForeignDevice& confirm);

// The checks of a restore without the write: the accepted file lands in the buffers, in
// the controller's generation too, and both are decoded.
FlashResult LoadFlashFile(protocol::TKT7200Adv& device, const std::filesystem::path& file,
                          const ConfirmForeignDevice& confirm);

// Whether the device identification of two dumps agrees (the image's info field, read as
// the dump characters of the `generation`).
bool SameDeviceIdentification(std::string_view fileDump, std::string_view deviceDump,
                              int generation);

// After a restore: every port row of the current row's group takes the address.
void SetGroupAddress(TPortTable& table, std::uint8_t address);

} // namespace kt::app
