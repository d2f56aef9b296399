#include "flash/flash_backup.h"

#include "common/atomic_file.h"

namespace kt::flash {
namespace {

using protocol::TKT7200Adv;

// The image bytes that say which unit it is: the info text (1-32) in generation 333; info,
// serial number and the reserved bytes after it (1-31) in generation 334. As dump
// characters, from the first info byte on.
constexpr std::size_t kIdentityStart = protocol::kDumpHeaderLength + 2;
std::size_t identityLength(int generation) {
    return 2 * (generation == protocol::kGeneration333 ? 32 : 31);
}

FlashResult failure(FlashOutcome outcome, std::string message) {
    FlashResult result;
    result.outcome = outcome;
    result.message = std::move(message);
    return result;
}

FlashResult rejected(std::string why) {
    FlashResult result = failure(FlashOutcome::Rejected, kRestoreWrong);
    result.warnings.push_back(std::move(why));
    return result;
}

std::string notSentText(int readResult) {
    return readResult < 0 ? "the controller's command port is not open"
                          : "the dump read could not be started (the link is busy or the "
                            "port failed)";
}

// A file's dump checked on its own, before the controller is asked anything.
struct CheckedFile {
    std::string text;
    int generation = 0;
};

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

// Steps shared by restore and load: check the file, read the controller's dump, compare the
// identification, accept the file and bring it into the controller's generation; `copy`
// (restore only) decides whose identity the controller's buffer then carries.
FlashResult prepareFile(TKT7200Adv& device, const std::filesystem::path& file,
                        const ConfirmForeignDevice& confirm, const CopyIdentity* copy) {
    const int generation = ControllerGeneration(device);
    CheckedFile checked;
    if (auto refused = checkFile(file, checked)) return *refused;

    const int read = device.ReadFlashDump(generation);
    if (read != 1) return failure(FlashOutcome::NotSent, notSentText(read));
    const protocol::DumpReadReport& report = device.LastDumpRead();
    // Without the controller's own image there is nothing to compare the file with, nor an
    // identity to keep.
    if (!report.check.ok())
        return failure(FlashOutcome::BadDump,
                       "the controller's own image could not be read: " + report.check.Describe() +
                           " (" + std::to_string(report.received) + " characters arrived)");
    const std::string own = device.FlashDump(generation);

    const DumpIdentity fileIdentity = IdentityOfDump(checked.text, checked.generation);
    const DumpIdentity ownIdentity = IdentityOfDump(own, generation);
    bool copyIdentity = false;
    if (!SameController(fileIdentity, ownIdentity)) {
        if (!(confirm && confirm()))
            return failure(FlashOutcome::Refused, "restore cancelled: the file is from another "
                                                  "controller");
        copyIdentity = copy && *copy && (*copy)(fileIdentity, ownIdentity);
    }

    device.FlashDump(checked.generation) = checked.text;
    device.ConvertFlashDump(checked.generation, generation);
    if (copy && !copyIdentity) {
        std::string& dump = device.FlashDump(generation);
        dump.replace(kIdentityStart, identityLength(generation),
                     own.substr(kIdentityStart, identityLength(generation)));
        protocol::StoreDumpChecksum(dump, generation);
    }
    FlashResult result;
    result.generation = generation;
    return result;
}

// The image may have changed who the controller says it is; identification blanks the dump
// buffers, which still hold what was just written.
bool identifyAgain(TKT7200Adv& device) {
    const std::string dump333 = device.FlashDump(protocol::kGeneration333);
    const std::string dump334 = device.FlashDump(protocol::kGeneration334);
    protocol::BusStatus bus;
    protocol::ChannelStatus ch1, ch2;
    const bool identified = device.Identify(bus, ch1, ch2);
    device.FlashDump(protocol::kGeneration333) = dump333;
    device.FlashDump(protocol::kGeneration334) = dump334;
    return identified;
}

void decodeBoth(TKT7200Adv& device) {
    device.DecodeFlashImage(protocol::kGeneration333);
    device.DecodeFlashImage(protocol::kGeneration334);
}

} // namespace

int ControllerGeneration(const protocol::TKT7200Adv& device) {
    return protocol::GenerationOfFirmware(device.firmwareVersion);
}

std::string DumpIdentity::Describe() const {
    std::string text = info.empty() ? "no info text" : "\"" + info + "\"";
    if (serialNumber) text += " (S/N " + std::to_string(*serialNumber) + ")";
    return text;
}

DumpIdentity IdentityOfDump(std::string_view dump, int generation) {
    const protocol::FlashImage image = protocol::DecodeDump(dump, generation).image;
    DumpIdentity identity{image.InfoText(), std::nullopt};
    if (generation == protocol::kGeneration334) identity.serialNumber = image.serialNumber;
    return identity;
}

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
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    text.erase(end == std::string::npos ? 0 : end + 1);
    return true;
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
    device.DecodeFlashImage(generation);
    FlashResult result;
    result.generation = generation;
    result.message = kBackupDone;
    return result;
}

FlashResult RestoreFlash(TKT7200Adv& device, const std::filesystem::path& file,
                         const ConfirmForeignDevice& confirm, const CopyIdentity& copy) {
    FlashResult result = prepareFile(device, file, confirm, &copy);
    if (result.ok()) {
        const int generation = result.generation;
        const int written = device.WriteFlashDump(generation);
        if (written != static_cast<int>(protocol::DumpLength(generation))) {
            const std::vector<std::string> warnings = result.warnings;
            result = failure(FlashOutcome::WriteFailed, kRestoreWrong);
            result.warnings = warnings;
            result.warnings.push_back(written == -3 ? "the read-back differs from the dump written"
                                                    : "the dump could not be written");
        } else {
            const auto image = protocol::ImageBytesOfDump(device.FlashDump(generation), generation);
            const std::uint8_t address = image.bytes[0];
            // Only an address the controller took may become the link's.
            if (device.WriteDeviceAddress(address)) {
                device.SetAddress(address, device.GetAdvAddress());
                result.address = address;
            } else {
                result.warnings.push_back("the controller refused the address " +
                                          std::to_string(address) + " of the image");
            }
            result.identifiedAgain = identifyAgain(device);
            if (!result.identifiedAgain)
                result.warnings.push_back("the controller could not be identified again: " +
                                          device.lastError);
            result.message = kRestoreDone;
        }
    }
    decodeBoth(device);
    return result;
}

FlashResult LoadFlashFile(TKT7200Adv& device, const std::filesystem::path& file,
                          const ConfirmForeignDevice& confirm) {
    FlashResult result = prepareFile(device, file, confirm, nullptr);
    decodeBoth(device);
    return result;
}

void SetGroupAddress(connection::TPortTable& table, std::uint8_t address) {
    const connection::PortRow* current = table.currentRow();
    if (!current) return;
    const int group = current->ID_Group;
    for (std::size_t i = 0; i < table.rows().size(); ++i)
        if (table.rows()[i].ID_Group == group) table.row(i).DevAddress = address;
}

} // namespace kt::flash
