#pragma once
// Backing the controller's parameter image up into a dump file and restoring it.
//
// A dump file holds the dump text of one firmware generation: "0110" and 548 characters,
// or "0112" and 552 (a byte-order mark and line ends a text editor adds are ignored).
// Restoring checks the file before it asks anything of the controller, converts it to the
// controller's generation, keeps the controller's own identification (info text, serial
// number) unless the user chose to copy the file's, writes it and verifies the write by
// reading it back; the controller then takes the network address stored in the image and
// is identified again. The caller decides what to show; the questions about a file from
// another controller are asked through callbacks.

#include "connection/port_table.h"
#include "flash/dump_texts.h"
#include "protocol/kt7200_adv.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kt::flash {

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

// No real dump file comes near this; a bigger file is refused before it is read.
constexpr std::uintmax_t kDumpFileLimitBytes = 4096;

enum class FlashOutcome {
    Done,
    NotSent,   // the dump read was not announced (port closed or busy); nothing happened
    BadDump,   // the controller's dump arrived short or damaged; nothing was written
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
    bool identifiedAgain = false;        // after a restore: the identity fields were re-read
    // The dumps the run leaves to show: what the controller sent, the file as accepted (in
    // its own generation and the controller's), what the controller read back after a write.
    DumpTexts dumps;
    // After a restore that sent its image: what went out and what came back.
    struct ImageWrite {
        std::string sent;
        std::optional<std::string> readBack; // a whole, undamaged dump read after the write
        bool matched = false;                // the read-back says what was sent
    };
    std::optional<ImageWrite> written;
    bool ok() const { return outcome == FlashOutcome::Done; }
};

// Asked when the file's device identification differs from the controller's; true goes on.
using ConfirmForeignDevice = std::function<bool()>;

// Who a dump says the controller is: its info text and, in generation 334, serial number.
struct DumpIdentity {
    std::string info;
    std::optional<std::uint16_t> serialNumber;
    std::string Describe() const; // "KT7200 #S1234 (S/N 1234)"
};
DumpIdentity IdentityOfDump(std::string_view dump, int generation);

// Asked after the user went on with a file from another controller: true copies the file's
// identification into the controller, false (and no callback) keeps the controller's own.
using CopyIdentity = std::function<bool(const DumpIdentity& file, const DumpIdentity& controller)>;

// The question that offers to copy the file's identification, naming both.
std::string CopyIdentityQuestion(const DumpIdentity& file, const DumpIdentity& controller);

// Reads a dump file: refused above kDumpFileLimitBytes before it is read; a leading
// byte-order mark and trailing blanks and line ends are dropped.
bool ReadDumpFile(const std::filesystem::path& file, std::string& text, std::string& error);

// The generation of the identified controller.
int ControllerGeneration(const protocol::TKT7200Adv& device);

// Reads the controller's dump and writes it to `file` (replacing it).
FlashResult BackupFlash(protocol::TKT7200Adv& device, const std::filesystem::path& file);

// Restores `file` into the controller (see above).
FlashResult RestoreFlash(protocol::TKT7200Adv& device, const std::filesystem::path& file,
                         const ConfirmForeignDevice& confirm, const CopyIdentity& copy = {});

// The checks of a restore without the write: the accepted file comes back in the result's
// dumps, in the controller's generation too.
FlashResult LoadFlashFile(protocol::TKT7200Adv& device, const std::filesystem::path& file,
                          const ConfirmForeignDevice& confirm);

// Whether two identities name the same controller: the same info text and, where both
// dumps carry one, the same serial number.
bool SameController(const DumpIdentity& a, const DumpIdentity& b);

// After a restore: every port row of the current row's group takes the address.
void SetGroupAddress(connection::TPortTable& table, std::uint8_t address);

} // namespace kt::flash
