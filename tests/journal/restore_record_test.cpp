// A restore's image goes out with no reply frame, so the restore records its write itself:
// one entry naming the image sent (kept as a snapshot), what the controller held before and
// what its read-back said.

#include "flash/flash_backup.h"
#include "journal/controller_snapshot.h"
#include "journal/restore_record.h"
#include "journal/write_source.h"
#include "journal_test_support.h"
#include "protocol/flash_image.h"
#include "sim_controller.h"
#include "tracker_recording_sink.h"

#include <gtest/gtest.h>

#include <fstream>

namespace kt::journal {
namespace {

using protocol::kGeneration334;

// The controller's image with channel 1's kp made NaN: a valid dump whose coefficient the
// controller will not take, so it reads back what it held.
std::string WithNanKp(const std::string& dump) {
    std::vector<std::uint8_t> image = protocol::ImageBytesOfDump(dump, kGeneration334).bytes;
    const std::uint8_t nan[] = {0x7F, 0xC0, 0x00, 0x00};
    std::copy(std::begin(nan), std::end(nan), image.begin() + 117);
    std::string text = protocol::DumpOfImageBytes(image);
    protocol::StoreDumpChecksum(text, kGeneration334);
    return text;
}

TEST(RestoreRecord, OneEntryPerRestoreWithTheImagesAndTheReadBacksVerdict) {
    struct Case {
        const char* name;
        std::string (*file)(const std::string& controllerDump);
        std::optional<WriteOutcome> outcome; // nothing: no entry, since nothing was sent
    };
    const Case cases[] = {
        {"the controller's own image", [](const std::string& own) { return own; },
         WriteOutcome::Accepted},
        {"an image it does not take", WithNanKp, WriteOutcome::Refused},
        {"no dump at all", [](const std::string&) { return std::string("0112 not a dump"); },
         std::nullopt},
    };
    testing::ScratchFolder folder("restore-record");
    testing::SimConnection sim;
    protocol::BusStatus bus;
    protocol::ChannelStatus ch1, ch2;
    ASSERT_TRUE(sim.device.Identify(bus, ch1, ch2));
    const ScopedWriteSource source("Flash page");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder.path() / "image.txt";
        const flash::FlashResult backup = flash::BackupFlash(sim.device, file);
        ASSERT_TRUE(backup.ok()) << backup.message;
        const std::string held = *backup.dumps.Get(kGeneration334);
        const std::string sent = c.file(held);
        std::ofstream(file, std::ios::trunc) << sent;

        std::string error;
        const std::optional<KeptImage> before =
            KeepImageBeforeRestore(sim.device, folder.path().string(), error);
        ASSERT_TRUE(before.has_value()) << error;
        EXPECT_EQ(before->dump, held);
        testing::RecordingSink sink;
        const flash::FlashResult result =
            flash::RestoreFlash(sim.device, file, [] { return false; });
        RecordRestore(sink, folder.path().string(), IdentityOf(sim.device), before, result, error);
        EXPECT_EQ(error, "");
        if (!c.outcome) {
            EXPECT_TRUE(sink.writes().empty());
            continue;
        }
        ASSERT_EQ(sink.writes().size(), 1u);
        const WriteEntry entry = sink.writes()[0];
        EXPECT_EQ(entry.command, "Restore");
        EXPECT_EQ(entry.channel, -1);
        EXPECT_EQ(entry.serialNumber, 1234);
        EXPECT_EQ(entry.source, "Flash page");
        EXPECT_EQ(entry.outcome, *c.outcome);
        EXPECT_EQ(entry.before, ImageValue(held, before->snapshot));

        // The value sent names the snapshot that keeps the image sent, and its SHA-256.
        const std::string prefix = "snapshot ";
        ASSERT_EQ(entry.sent.rfind(prefix, 0), 0u) << entry.sent;
        const std::int64_t id = std::stoll(entry.sent.substr(prefix.size()));
        std::string openError;
        const auto store = JournalStore::Open(folder.path().string(), openError);
        ASSERT_TRUE(store) << openError;
        const std::optional<Snapshot> kept = store->ReadSnapshot(id);
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->event.reason, "restore");
        EXPECT_EQ(kept->event.serialNumber, 1234);
        EXPECT_EQ(std::string(kept->image.begin(), kept->image.end()), sent);
        EXPECT_EQ(entry.sent, ImageValue(sent, id));
        EXPECT_EQ(entry.sent.size(), prefix.size() + std::to_string(id).size() + 8 + 64);

        // The read-back is what the controller holds now: the image sent only when it took it.
        const flash::FlashResult now = flash::BackupFlash(sim.device, file);
        ASSERT_TRUE(now.ok());
        EXPECT_EQ(entry.readBack, *c.outcome == WriteOutcome::Accepted
                                      ? entry.sent
                                      : ImageValue(*now.dumps.Get(kGeneration334), 0));
        EXPECT_NE(entry.readBack, ImageValue(sent, 0));
    }
}

TEST(RestoreRecord, AReadBackThatDidNotComeWholeIsNoAnswer) {
    flash::FlashResult::ImageWrite written{"0112AB", std::nullopt, false};
    const WriteEntry entry = RestoreEntry(7, std::nullopt, written, 0);
    EXPECT_EQ(entry.outcome, WriteOutcome::NoAnswer);
    EXPECT_FALSE(entry.readBack.has_value());
    EXPECT_FALSE(entry.before.has_value());
    EXPECT_EQ(entry.sent.rfind("sha256 ", 0), 0u) << "no snapshot kept: the SHA-256 alone";
}

} // namespace
} // namespace kt::journal
