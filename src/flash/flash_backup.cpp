/*
 * Moves parameter images between dump files and the controller. Restore and load both go through
 * prepareFile, which checks the file, reads the controller's dump and leaves the accepted text in
 * a DumpTexts; a result that is not ok ends the run there. Restore then writes that text, judges
 * the write by its read-back, and only after a match sets the address and identifies the
 * controller again. Backup is the short way round: one read, one check, one file. The generation
 * is taken from the firmware version the device object holds, so the controller has to be
 * identified before any of these runs.
 */
#include "flash/flash_backup.h"

#include "common/atomic_file.h"

namespace kt::flash {
namespace {

using protocol::TKT7200Adv;

// The image bytes that say which unit it is: the info text (1-32) in generation 333; info,
// serial number and the reserved bytes after it (1-31) in generation 334. As dump
// characters, from the first info byte on.
constexpr std::size_t kIdentityStart = protocol::kDumpHeaderLength + 2;
// Two dump characters stand for one byte: 64 characters in generation 333, 62 in 334. The span
// starts after image byte 0, the network address, which is therefore not part of the identity.
std::size_t identityLength(int generation) {
    return 2 * (generation == protocol::kGeneration333 ? 32 : 31);
}

FlashResult failure(FlashOutcome outcome, std::string message) {
    FlashResult result;
    result.outcome = outcome;
    result.message = std::move(message);
    return result;
}

// The message to show stays the general restore text; the particular reason travels in the
// warnings.
FlashResult rejected(std::string why) {
    FlashResult result = failure(FlashOutcome::Rejected, kRestoreWrong);
    result.warnings.push_back(std::move(why));
    return result;
}

// A file's dump checked on its own, before the controller is asked anything.
struct CheckedFile {
    std::string text;
    int generation = 0;
};

// Gives nothing when the file passed and the finished failure otherwise. `checked.generation` is
// set only on a pass, while the text may be filled even when the file is refused.
std::optional<FlashResult> checkFile(const std::filesystem::path& file, CheckedFile& checked) {
    std::string error;
    if (!ReadDumpFile(file, checked.text, error)) return failure(FlashOutcome::FileError, error);
    const auto generation = protocol::GenerationOfDumpFile(checked.text);
    if (!generation)
        return rejected("the file is no dump: it needs \"0110\" and 548 characters or \"0112\" "
                        "and 552, it has " +
                        std::to_string(checked.text.size()) + " characters");
    // A damaged image must never reach the controller's memory.
    const protocol::DumpCheck check = protocol::CheckDump(checked.text, *generation);
    if (!check.ok()) return rejected("the file: " + check.Describe());
    checked.generation = *generation;
    return std::nullopt;
}

// A dump read that did not start.
FlashResult notSent(const protocol::DumpRead& read) {
    // Callers come here for every `sent` other than 1; a negative value means a closed port, and
    // what is left is reported as a busy link or a failed port.
    return failure(FlashOutcome::NotSent,
                   read.sent < 0 ? "the controller's command port is not open"
                                 : "the dump read could not be started (the link is busy or "
                                   "the port failed)");
}

// Steps shared by restore and load: check the file, read the controller's dump, compare the
// identification, accept the file and bring it into the controller's generation; `copy`
// (restore only) decides whose identity the controller's dump then carries. `dumps` gets
// every dump read or accepted on the way.
FlashResult prepareFile(TKT7200Adv& device, const std::filesystem::path& file,
                        const ConfirmForeignDevice& confirm, const CopyIdentity* copy,
                        DumpTexts& dumps) {
    const int generation = ControllerGeneration(device);
    CheckedFile checked;
    // Comes before the first request to the device, so a bad file costs no traffic.
    if (auto refused = checkFile(file, checked)) return *refused;

    const protocol::DumpRead read = device.ReadFlashDump(generation);
    if (read.sent != 1) return notSent(read);
    // Stored ahead of the check on purpose: a short or damaged dump still reaches the caller for
    // display, although the run stops below.
    dumps.Set(generation, read.dump);
    // Without the controller's own image there is nothing to compare the file with, nor an
    // identity to keep.
    if (!read.check.ok())
        return failure(FlashOutcome::BadDump,
                       "the controller's own image could not be read: " + read.check.Describe() +
                           " (" + std::to_string(read.received) + " characters arrived)");
    const std::string& own = read.dump;

    const DumpIdentity fileIdentity = IdentityOfDump(checked.text, checked.generation);
    const DumpIdentity ownIdentity = IdentityOfDump(own, generation);
    bool copyIdentity = false;
    if (!SameController(fileIdentity, ownIdentity)) {
        // An empty callback counts as a refusal, so a foreign file never goes on without someone
        // agreeing to it.
        if (!(confirm && confirm()))
            return failure(FlashOutcome::Refused, "restore cancelled: the file is from another "
                                                  "controller");
        // Reached only for a foreign file that was confirmed. For a matching controller the flag
        // stays false, and a restore keeps the controller's own identity bytes.
        copyIdentity = copy && *copy && (*copy)(fileIdentity, ownIdentity);
    }

    // When both generations are equal this overwrites the controller's dump in the same slot and
    // the conversion below does nothing; otherwise the conversion fills the controller's slot.
    // Either way that slot now holds the file's settings, while `own` still refers to the text in
    // `read`.
    dumps.Set(checked.generation, checked.text);
    dumps.Convert(checked.generation, generation);
    // A load passes no `copy` pointer and so leaves the file's identity in place. A restore puts
    // the controller's bytes back even if the identities matched: a generation 333 file carries no
    // serial number, and a 334 controller would otherwise lose its own in the conversion.
    if (copy && !copyIdentity) {
        std::string dump = *dumps.Get(generation);
        dump.replace(kIdentityStart, identityLength(generation),
                     own.substr(kIdentityStart, identityLength(generation)));
        // The replaced bytes change the image, so the checksum has to be computed after them and
        // before the dump is stored for writing.
        protocol::StoreDumpChecksum(dump, generation);
        dumps.Set(generation, std::move(dump));
    }
    FlashResult result;
    result.generation = generation;
    return result;
}

} // namespace

int ControllerGeneration(const protocol::TKT7200Adv& device) {
    return protocol::GenerationOfFirmware(device.FirmwareVersion());
}

std::string DumpIdentity::Describe() const {
    std::string text = info.empty() ? "no info text" : "\"" + info + "\"";
    if (serialNumber) text += " (S/N " + std::to_string(*serialNumber) + ")";
    return text;
}

DumpIdentity IdentityOfDump(std::string_view dump, int generation) {
    const protocol::FlashImage image = protocol::DecodeDump(dump, generation).image;
    DumpIdentity identity{image.InfoText(), std::nullopt};
    // Left unset in generation 333, which lets SameController tell a missing number from a number
    // that is zero.
    if (generation == protocol::kGeneration334) identity.serialNumber = image.serialNumber;
    return identity;
}

// With equal info texts, serial numbers 12 and 13 differ, but 12 against none is a match, as
// between a 334 and a 333 dump. Two empty info texts are equal too.
bool SameController(const DumpIdentity& a, const DumpIdentity& b) {
    return a.info == b.info &&
           (!a.serialNumber || !b.serialNumber || *a.serialNumber == *b.serialNumber);
}

std::string CopyIdentityQuestion(const DumpIdentity& file, const DumpIdentity& controller) {
    return "The file identifies another controller: " + file.Describe() +
           ".\nThis controller: " + controller.Describe() +
           ".\n\nCopy the file's info text and serial number into this controller as well?\n"
           "No keeps this controller's own; every other setting of the file is restored either "
           "way.";
}

bool ReadDumpFile(const std::filesystem::path& file, std::string& text, std::string& error) {
    if (!common::ReadWholeFile(file, text, error, kDumpFileLimitBytes)) return false;
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) text.erase(0, kByteOrderMark.size());
    // Only the end is trimmed; blanks at the start remain. With 548 characters and a CR LF, `end`
    // is 547 and erasing starts at 548. A text of nothing but blanks gives npos and is erased from
    // 0, leaving it empty.
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    text.erase(end == std::string::npos ? 0 : end + 1);
    return true;
}

FlashResult BackupFlash(TKT7200Adv& device, const std::filesystem::path& file) {
    const int generation = ControllerGeneration(device);
    const protocol::DumpRead read = device.ReadFlashDump(generation);
    if (read.sent != 1) return notSent(read);
    FlashResult result;
    // A damaged dump never replaces an existing backup file; it is still handed back in the
    // result's dumps below.
    if (!read.check.ok()) {
        result = failure(FlashOutcome::BadDump, "backup not written: " + read.check.Describe() +
                                                    " (" + std::to_string(read.received) +
                                                    " characters arrived)");
    } else if (std::string error; !common::WriteFileAtomically(file, read.dump, error)) {
        result = failure(FlashOutcome::FileError, error);
    } else {
        result.message = kBackupDone;
    }
    // Set after the branches because failure() builds a fresh result and would wipe a generation
    // stored earlier.
    result.generation = generation;
    result.dumps.Set(generation, read.dump);
    return result;
}

FlashResult RestoreFlash(TKT7200Adv& device, const std::filesystem::path& file,
                         const ConfirmForeignDevice& confirm, const CopyIdentity& copy) {
    DumpTexts dumps;
    FlashResult result = prepareFile(device, file, confirm, &copy, dumps);
    if (result.ok()) {
        const int generation = result.generation;
        // A copy, not a reference: storing the read-back below overwrites this very slot, and the
        // text sent is still needed for the report and the address.
        const std::string dump = *dumps.Get(generation);
        protocol::DumpRead readBack;
        // Success is the full dump length as return value; a smaller or negative number counts as
        // a failed write, with -3 for a read-back that differs.
        const int written = device.WriteFlashDump(generation, dump, &readBack);
        if (readBack.sent == 1) dumps.Set(generation, readBack.dump);
        FlashResult::ImageWrite sent{dump, std::nullopt,
                                     written == static_cast<int>(protocol::DumpLength(generation))};
        // A damaged read-back is kept in `dumps` for display but not here, where it would pass for
        // a whole dump.
        if (readBack.sent == 1 && readBack.check.ok()) sent.readBack = readBack.dump;
        if (!sent.matched) {
            const std::vector<std::string> warnings = result.warnings;
            result = failure(FlashOutcome::WriteFailed, kRestoreWrong);
            result.warnings = warnings;
            result.warnings.push_back(written == -3 ? "the read-back differs from the dump written"
                                                    : "the dump could not be written");
        } else {
            const auto image = protocol::ImageBytesOfDump(dump, generation);
            // Byte 0 comes from the file even when the controller kept its own identity, so a
            // restore can move the controller to another address.
            const std::uint8_t address = image.bytes[0];
            // Only an address the controller took may become the link's.
            if (device.WriteDeviceAddress(address)) {
                device.SetAddress(address, device.GetAdvAddress());
                result.address = address;
            } else {
                // The image is already written and verified, so a refusal is only a warning: the
                // outcome stays Done, `address` stays empty and the link keeps its old address.
                result.warnings.push_back("the controller refused the address " +
                                          std::to_string(address) + " of the image");
            }
            // The image may have changed who the controller says it is.
            protocol::BusStatus bus;
            protocol::ChannelStatus ch1, ch2;
            // Must follow SetAddress, or the request would go to the address the controller has
            // just left. The statuses are not used here.
            result.identifiedAgain = device.Identify(bus, ch1, ch2);
            if (!result.identifiedAgain)
                result.warnings.push_back("the controller could not be identified again: " +
                                          device.lastError);
            result.message = kRestoreDone;
        }
        // Assigned after both branches, since the failure branch replaces the whole result.
        result.written = std::move(sent);
    }
    // Also runs when prepareFile failed, so dumps gathered up to that point are returned.
    result.dumps = std::move(dumps);
    return result;
}

FlashResult LoadFlashFile(TKT7200Adv& device, const std::filesystem::path& file,
                          const ConfirmForeignDevice& confirm) {
    DumpTexts dumps;
    // The null `copy` means no identity question and no replacement: the converted dump shows the
    // file's own info text and serial number.
    FlashResult result = prepareFile(device, file, confirm, nullptr, dumps);
    result.dumps = std::move(dumps);
    return result;
}

void SetGroupAddress(connection::TPortTable& table, std::uint8_t address) {
    const connection::PortRow* current = table.currentRow();
    if (!current) return;
    // Copied out before rows are changed, so the loop does not lean on the row pointer. The
    // current row belongs to its own group and is updated with the others.
    const int group = current->ID_Group;
    for (std::size_t i = 0; i < table.rows().size(); ++i)
        if (table.rows()[i].ID_Group == group) table.row(i).DevAddress = address;
}

} // namespace kt::flash
