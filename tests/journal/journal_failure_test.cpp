// A store that cannot be used: a clear message, no crash, and the journal switched off
// once, while the caller goes on.

#include "journal/journal_recorder.h"
#include "journal/journal_store.h"
#include "journal_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kt::journal {
namespace {

using ::testing::HasSubstr;
using testing::MakeWrite;
using testing::ScratchFolder;

std::string OpenError(const std::filesystem::path& folder, StoreOptions options = {}) {
    std::string error;
    // If the store opens after all, this records a failure and the test goes on with whatever text
    // is in error.
    EXPECT_FALSE(JournalStore::Open(folder.string(), error, options));
    return error;
}

// Another program holding the store's write lock until it is destroyed.
class WriteLock {
public:
    explicit WriteLock(const std::string& path) {
        sqlite3_open(path.c_str(), &db_);
        // BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first change.
        // It can fail, so tests check held() before they rely on the lock.
        held_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~WriteLock() {
        // Nothing was changed in the transaction, so rolling it back only gives up the lock.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    bool held() const { return held_; }

private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
};

// Messages a recorder gives, collected from its writer thread.
struct Messages {
    // A copy is returned under the lock, because the writer thread may be adding a message at the
    // same moment.
    std::vector<std::string> all() {
        std::lock_guard lock(mutex);
        return messages;
    }
    Recorder::MessageHandler handler() {
        // The handler keeps a pointer to this object, so the object has to outlive the recorder.
        // Declaring it before the recorder ensures that.
        return [this](const std::string& message) {
            std::lock_guard lock(mutex);
            messages.push_back(message);
        };
    }
    std::mutex mutex;
    std::vector<std::string> messages;
};

TEST(JournalFailureTest, ADamagedFileIsNamedWithItsPath) {
    const ScratchFolder scratch("journal_damaged");
    const auto& folder = scratch.path();
    // The file is long enough to be read as a database, but it does not start with SQLite's
    // header. The temporary stream is closed at the end of the statement, so the content is on
    // disk before the store is opened.
    std::ofstream(folder / kJournalFileName) << std::string(4096, 'x');
    const std::string path = (folder / kJournalFileName).string();
    EXPECT_EQ(OpenError(folder), "the journal " + path + " is damaged (file is not a database)");
    std::string error;
    EXPECT_FALSE(OpenJournal(folder.string(), error));
    // OpenJournal gives the store's own message and adds what it means for the caller: the program
    // goes on without a journal.
    EXPECT_EQ(error,
              "the journal " + path + " is damaged (file is not a database); the journal is off");
}

TEST(JournalFailureTest, AFolderThatCannotHoldTheStoreIsNamed) {
    const ScratchFolder scratch("journal_not_a_folder");
    const auto& folder = scratch.path();
    // A regular file stands where a folder is expected, so no path below it can be opened,
    // whatever the user's rights.
    std::ofstream(folder / "file") << "x";
    EXPECT_THAT(OpenError(folder / "file"),
                HasSubstr("the journal " + (folder / "file" / kJournalFileName).string() +
                          " cannot be opened ("));
}

TEST(JournalFailureTest, AReadOnlyFolderIsRefusedAtOpen) {
    const ScratchFolder scratch("journal_read_only");
    const auto& folder = scratch.path();
    // Reading and entering stay allowed; only the right to create files is taken away.
    chmod(folder.c_str(), 0555);
    // Permissions do not bind root: the store is opened by a child running as nobody.
    int pipe_[2];
    // The child has its own copy of memory after fork(), so its error text comes back through a
    // pipe.
    ASSERT_EQ(pipe(pipe_), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipe_[0]);
        // The group is changed before the user, because a process that has given up root may no
        // longer change its group.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        std::string error;
        const bool opened = JournalStore::Open(folder.string(), error) != nullptr;
        if (write(pipe_[1], error.data(), error.size()) < 0) _exit(4);
        // Exit code 0 stands for the expected refusal and 1 for a store that opened. _exit() skips
        // the destructors and exit handlers the child has inherited from the test program.
        _exit(opened ? 1 : 0);
    }
    // The parent closes its own write end; otherwise the read loop below would never see the end
    // of the data.
    close(pipe_[1]);
    std::string error;
    char buffer[512];
    for (ssize_t n; (n = read(pipe_[0], buffer, sizeof buffer)) > 0;)
        error.append(buffer, static_cast<std::size_t>(n));
    close(pipe_[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // The permissions are put back before the assertions, since a failing ASSERT leaves the test
    // at once.
    chmod(folder.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the store opened in a read-only folder";
    EXPECT_THAT(error, HasSubstr("the journal " + (folder / kJournalFileName).string() +
                                 " cannot be opened ("));
}

TEST(JournalFailureTest, AStoreNewerThanTheProgramIsLeftAlone) {
    const ScratchFolder scratch("journal_newer");
    const auto& folder = scratch.path();
    {
        sqlite3* db = nullptr;
        sqlite3_open((folder / kJournalFileName).c_str(), &db);
        // Only the schema number is set. The store has to look at it before anything else, or it
        // would treat this file as one it can fill.
        sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    EXPECT_THAT(OpenError(folder),
                HasSubstr("was written by a newer version of the program (schema 99)"));
}

TEST(JournalFailureTest, AStoreBeingMadeByAnotherProgramForTooLongIsRefusedAtOpen) {
    const ScratchFolder scratch("journal_locked_open");
    const auto& folder = scratch.path();
    const std::string path = (folder / kJournalFileName).string();
    {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        // The file is already in WAL mode but has no tables, so opening the store still has to
        // create them, and for that it needs the write lock.
        sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    WriteLock lock(path);
    ASSERT_TRUE(lock.held());
    // The timeout of 1 ms makes the store give up almost at once instead of waiting for a lock
    // that this test never releases.
    EXPECT_EQ(OpenError(folder, {.busyTimeoutMs = 1}),
              "the journal " + path + " is locked by another program (database is locked)");
}

TEST(JournalFailureTest, AStoreUpToDateOpensWhileAnotherProgramWrites) {
    const ScratchFolder scratch("journal_read_while_locked");
    const auto& folder = scratch.path();
    std::string error;
    auto writer = JournalStore::Open(folder.string(), error);
    ASSERT_TRUE(writer) << error;
    // The entry is stored before the lock is taken, so the reader has something to find.
    ASSERT_TRUE(writer->RecordWrites({MakeWrite(1, "a")}));
    WriteLock lock((folder / kJournalFileName).string());
    ASSERT_TRUE(lock.held());
    // An up-to-date store needs no change at open, so the lock held by the other connection must
    // not matter, even with a 1 ms timeout.
    auto reader = JournalStore::Open(folder.string(), error, {.busyTimeoutMs = 1});
    ASSERT_TRUE(reader) << error;
    EXPECT_EQ(reader->Timeline({}).size(), 1u) << reader->error();
}

TEST(JournalFailureTest, AWriteFailingLaterSwitchesTheJournalOffWithOneMessage) {
    const ScratchFolder scratch("journal_locked_later");
    const auto& folder = scratch.path();
    std::string error;
    // The store is opened while nothing holds the lock; the short timeout then makes the later
    // write fail quickly.
    auto store = JournalStore::Open(folder.string(), error, {.busyTimeoutMs = 1});
    ASSERT_TRUE(store) << error;
    Messages messages;
    Recorder recorder(std::move(store), messages.handler());
    {
        WriteLock lock((folder / kJournalFileName).string());
        ASSERT_TRUE(lock.held());
        recorder.WriteMade(MakeWrite(1, "a"));
        // Entries are stored on the recorder's own thread. Without the flush, on() could be read
        // before the write has failed.
        recorder.Flush();
        EXPECT_FALSE(recorder.on());
    }
    // The lock is gone by now, so these entries could be stored. That the table still has no rows
    // at the end shows that the recorder stays off and does not try again.
    recorder.WriteMade(MakeWrite(2, "b"));
    recorder.ControllerSeen({1001, "KT7200", "334"});
    recorder.Flush();
    EXPECT_FALSE(recorder.on());
    EXPECT_THAT(recorder.problem(), HasSubstr("is locked by another program"));
    EXPECT_THAT(recorder.problem(), ::testing::EndsWith("; the journal is off"));
    // The list must hold exactly one message, equal to problem(): the entries that came after the
    // failure add none.
    EXPECT_THAT(messages.all(), ::testing::ElementsAre(recorder.problem()));
    EXPECT_EQ(
        testing::QueryText((folder / kJournalFileName).string(), "SELECT count(*) FROM writes"),
        "0");
}

} // namespace
} // namespace kt::journal
