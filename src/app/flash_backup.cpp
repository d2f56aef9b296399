/*
 * Moves a controller's parameter image between the device and a dump file. A backup reads the
 * dump, checks it and only then writes the file. Restore and load share prepareFile, which reads
 * the controller's dump for comparison, then puts the file's text into the device's dump buffers;
 * restore goes on to write the buffer to the controller and to take over the address. The buffers
 * inside the device object carry the data between these steps, so their order matters.
 */
#include "app/flash_backup.h"

#include "common/atomic_file.h"

namespace kt::app {
namespace {

using protocol::TKT7200Adv;

// The info field as dump characters: image bytes 1-32 (333) or 1-17 (334).
std::string_view identificationOf(std::string_view dump, int generation) {
    // Two characters stand for one byte after the four-character header, so byte 0 lies at 4-5 and
    // the field starts at 6. For 333 it runs from 6 to 69, 64 characters or 32 bytes; for 334 from
    // 6 to 39, 34 characters or 17 bytes.
    const std::size_t end = generation == protocol::kGeneration333 ? 70 : 40;
    return dump.size() < end ? std::string_view() : dump.substr(6, end - 6);
}

// Builds a fresh result: generation is 0, and there are no warnings and no address until the
// caller adds them.
FlashResult failure(FlashOutcome outcome, std::string message) {
    FlashResult result;
    result.outcome = outcome;
    result.message = std::move(message);
    return result;
}

// Called only with a read result other than 1, the value that means the read took place.
std::string notSentText(int readResult) {
    return readResult < 0 ? "the controller's command port is not open"
                          : "the dump read could not be started (the link is busy or the "
                            "port failed)";
}

// Steps shared by restore and load: read the controller's dump and the file, compare the
// identification, accept the file and bring it into the controller's generation.
FlashResult prepareFile(TKT7200Adv& device, const std::filesystem::path& file,
                        const ConfirmForeignDevice& confirm) {
    const int generation = ControllerGeneration(device);
    std::string text, error;
    // The file is read before the controller is asked for anything, so an unreadable file ends
    // here without a dump read.
    if (!common::ReadWholeFile(file, text, error)) return failure(FlashOutcome::FileError, error);
    const int read = device.ReadFlashDump(generation);
    if (read != 1) return failure(FlashOutcome::NotSent, notSentText(read));

    FlashResult result;
    result.generation = generation;
    // Damage in the controller's own dump is only a warning, because that dump serves just for the
    // comparison below and the file's text is what gets stored.
    if (!device.LastDumpRead().check.ok())
        result.warnings.push_back("the controller's own dump: " +
                                  device.LastDumpRead().check.Describe());
    // The buffer still holds the controller's own dump here, so this must come before the file's
    // text is put in. The question is asked only on a difference, and an empty callback counts as
    // a no.
    if (!SameDeviceIdentification(text, device.FlashDump(generation), generation) &&
        !(confirm && confirm()))
        return failure(FlashOutcome::Refused, "restore cancelled: the file is from another "
                                              "controller");

    const auto fileGeneration = protocol::GenerationOfDumpFile(text);
    if (!fileGeneration) {
        result = failure(FlashOutcome::Rejected, kRestoreWrong);
        result.warnings.push_back("the file is no dump: it needs \"0110\" and 548 characters or "
                                  "\"0112\" and 552, it has " +
                                  std::to_string(text.size()) + " characters");
        return result;
    }
    // A damaged image must never reach the controller's memory.
    const protocol::DumpCheck check = protocol::CheckDump(text, *fileGeneration);
    if (!check.ok()) {
        result = failure(FlashOutcome::Rejected, kRestoreWrong);
        result.warnings.push_back("the file: " + check.Describe());
        return result;
    }
    // The text goes into the buffer of its own generation and is converted from there. With a 334
    // file and a 333 controller, the 334 buffer takes the file and the 333 buffer the converted
    // image, which is the one RestoreFlash writes.
    device.FlashDump(*fileGeneration) = text;
    device.ConvertFlashDump(*fileGeneration, generation);
    return result;
}

void decodeBoth(TKT7200Adv& device) {
    device.DecodeFlashImage(protocol::kGeneration333);
    device.DecodeFlashImage(protocol::kGeneration334);
}

} // namespace

int ControllerGeneration(const protocol::TKT7200Adv& device) {
    return protocol::GenerationOfFirmware(device.firmwareVersion);
}

// Both dumps are cut at the positions of the one generation given. A file too short for the field
// yields an empty view and counts as different, even against an equally short device dump.
bool SameDeviceIdentification(std::string_view fileDump, std::string_view deviceDump,
                              int generation) {
    const std::string_view a = identificationOf(fileDump, generation);
    return !a.empty() && protocol::SameDumpText(a, identificationOf(deviceDump, generation));
}

FlashResult BackupFlash(TKT7200Adv& device, const std::filesystem::path& file) {
    const int generation = ControllerGeneration(device);
    const int read = device.ReadFlashDump(generation);
    if (read != 1) return failure(FlashOutcome::NotSent, notSentText(read));
    const protocol::DumpReadReport& report = device.LastDumpRead();
    if (!report.check.ok())
        return failure(FlashOutcome::BadDump, "backup not written: " + report.check.Describe() +
                                                  " (" + std::to_string(report.received) +
                                                  " characters arrived)");
    std::string error;
    if (!common::WriteFileAtomically(file, device.FlashDump(generation), error))
        return failure(FlashOutcome::FileError, error);
    // Decoding comes after the file is written, so a backup that fails earlier returns before it.
    device.DecodeFlashImage(generation);
    FlashResult result;
    result.generation = generation;
    result.message = kBackupDone;
    return result;
}

FlashResult RestoreFlash(TKT7200Adv& device, const std::filesystem::path& file,
                         const ConfirmForeignDevice& confirm) {
    FlashResult result = prepareFile(device, file, confirm);
    if (result.ok()) {
        const int generation = result.generation;
        const int written = device.WriteFlashDump(generation);
        // Success is the dump's full length; a shorter count and a negative code both count as
        // failure.
        if (written != static_cast<int>(protocol::DumpLength(generation))) {
            // failure() replaces the whole result, so the warnings from prepareFile are copied out
            // first and put back.
            const std::vector<std::string> warnings = result.warnings;
            result = failure(FlashOutcome::WriteFailed, kRestoreWrong);
            result.warnings = warnings;
            result.warnings.push_back(written == -3 ? "the read-back differs from the dump written"
                                                    : "the dump could not be written");
        } else {
            // Taken from the buffer in the controller's generation, after conversion; byte 0 of
            // the image is the network address.
            const auto image = protocol::ImageBytesOfDump(device.FlashDump(generation), generation);
            const std::uint8_t address = image.bytes[0];
            // Only an address the controller took may become the link's.
            if (device.WriteDeviceAddress(address)) {
                device.SetAddress(address, device.GetAdvAddress());
                result.address = address;
            } else {
                // A refused address does not undo the restore: the outcome stays Done, with this
                // warning and an empty address.
                result.warnings.push_back("the controller refused the address " +
                                          std::to_string(address) + " of the image");
            }
            result.message = kRestoreDone;
        }
    }
    // Runs after failures too, since prepareFile may already have read a new dump into a buffer.
    decodeBoth(device);
    return result;
}

FlashResult LoadFlashFile(TKT7200Adv& device, const std::filesystem::path& file,
                          const ConfirmForeignDevice& confirm) {
    FlashResult result = prepareFile(device, file, confirm);
    decodeBoth(device);
    return result;
}

// The current row belongs to its own group, so it is changed as well. Without a current row
// nothing happens.
void SetGroupAddress(TPortTable& table, std::uint8_t address) {
    const PortRow* current = table.currentRow();
    if (!current) return;
    const int group = current->ID_Group;
    for (std::size_t i = 0; i < table.rows().size(); ++i)
        if (table.rows()[i].ID_Group == group) table.row(i).DevAddress = address;
}

} // namespace kt::app
