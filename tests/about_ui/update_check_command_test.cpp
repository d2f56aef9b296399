// kt7200 update-check against an update host on 127.0.0.1; the public key comes from the
// desktop program's settings file, as on a user's machine.

#include "local_update_host.h"
#include "run_program.h"

#include "about/installer_signature.h"
#include "common/atomic_file.h"
#include "test_keys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace kt::testing {
namespace {

namespace fs = std::filesystem;

// Runs the tool as a child process against the in-process host and judges it by exit code, output
// text and the files left in the download folder. SetUp offers version 99.0 with a 70000-byte
// installer and its signature; a test then replaces single routes or rewrites the settings before
// its next run. The folder and XDG_DATA_HOME have to be in place before a run, because the child
// inherits the environment and finds its settings through it.
class UpdateCheckCommand : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(about::InitSignatures());
        // ctest runs this fixture's tests in parallel processes: each needs its own folder.
        home = ::testing::TempDir() + "kt7200-update-check-" + std::to_string(getpid()) + "/";
        // A process id can come round again, so what an earlier run may have left goes first; the
        // download checks count on a fresh folder.
        fs::remove_all(home);
        fs::create_directories(home + "Norwel/KT7200 Ostra");
        writeSettings("");
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        host.Serve("/downloads/kt7xxx/software.txt",
                   {"[99.0]\nFILENAME=kt7200-ostra_99.0_amd64.deb\n"});
        host.Serve(installerPath, {installer});
        // The signature covers exactly the bytes served above, so a test that replaces only the
        // installer gets a mismatch.
        host.Serve(installerPath + ".sig",
                   {QByteArray::fromStdString(
                       *about::SignContent(installer.toStdString(), TestKey("test-release.key")))});
    }
    void TearDown() override {
        unsetenv("XDG_DATA_HOME");
        fs::remove_all(home);
    }
    // The settings file with the test key, a short idle limit and `more` lines of [Update].
    void writeSettings(const std::string& more) {
        std::string error;
        // Each call replaces the whole file, so a limit set by an earlier call does not carry
        // over. `more` has to bring its own line ends.
        ASSERT_TRUE(common::WriteFileAtomically(
            home + "Norwel/KT7200 Ostra/KT7200 Ostra.ini",
            "[Update]\nPublicKey=" + TestKey("test-release.pub") + "\nTimeout=1\n" + more, error));
    }
    // `body` replaces whatever body the route carries, so callers leave that one empty and choose
    // only status, mode and length header. Both routes change together: the signature stays right,
    // and size or time is the only reason left to refuse the download.
    void serveSigned(const QByteArray& body, LocalUpdateHost::Route route = {}) {
        route.body = body;
        host.Serve(installerPath, route);
        host.Serve(installerPath + ".sig", {QByteArray::fromStdString(*about::SignContent(
                                               body.toStdString(), TestKey("test-release.key")))});
    }
    // Blocks until the tool has ended. The subcommand is put in front here, so callers pass only
    // its options.
    ProgramResult run(std::vector<std::string> args) {
        args.insert(args.begin(), "update-check");
        return RunProgram(KT7200_CLI_PATH, args);
    }

    std::string home;
    LocalUpdateHost host;
    const QString installerPath = "/downloads/kt7xxx/kt7200-ostra_99.0_amd64.deb";
    const QByteArray installer = QByteArray(70000, 'k');
};

TEST_F(UpdateCheckCommand, ReportsTheOfferAndDownloadsOnlyASignedInstaller) {
    const std::string folder = home + "downloads/";
    ProgramResult result =
        run({"--host", host.base().toStdString(), "--json", "--download", folder});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The whole line is compared, so another key order or an extra field fails too. The brackets
    // around 99.0 come from the section line of the version file.
    EXPECT_EQ(result.out, std::string("{\"current\":\"") + KT_VERSION +
                              "\",\"available\":\"[99.0]\",\"offered\":true,\"installer\":\"kt7200-"
                              "ostra_99.0_amd64.deb\","
                              "\"downloaded\":\"" +
                              folder + "kt7200-ostra_99.0_amd64.deb\"}\n");
    EXPECT_EQ(fs::file_size(folder + "kt7200-ostra_99.0_amd64.deb"), 70000u);
    // The file of the first run would otherwise still be there when the folder is checked for
    // being empty below.
    fs::remove_all(folder);

    // Writing to this copy leaves `installer` as it was. The length stays 70000 and the .sig route
    // still holds the signature of the unchanged bytes, so only the signature can give the change
    // away.
    QByteArray tampered = installer;
    tampered[5] = 'K';
    host.Serve(installerPath, {tampered});
    result = run({"--host", host.base().toStdString(), "--download", folder});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("not signed by the maker (its signature does not match the maker's "
                              "key); it was deleted"),
              std::string::npos)
        << result.err;
    // is_empty throws for a missing path, so the tool must have created the folder and left
    // nothing in it.
    EXPECT_TRUE(fs::is_empty(folder));
}

// The exit code is 0 when the check worked, with or without an offer, 1 when the network or the
// download failed, and 2 when the arguments were wrong, such as an ftp host or --download without
// a folder.
TEST_F(UpdateCheckCommand, SameVersionAndFailuresAreToldApart) {
    host.Serve("/downloads/kt7xxx/software.txt",
               {QByteArray("[") + KT_VERSION + "]\nFILENAME=x.deb\n"});
    ProgramResult result = run({"--host", host.base().toStdString()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, std::string("current version: ") + KT_VERSION + "\navailable version: [" +
                              KT_VERSION + "]\nupdate offered: no\n");

    // Nothing normally listens on port 1, so the connection is refused at once and no time limit
    // comes into play.
    result = run({"--host", "http://127.0.0.1:1"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("Connection refused"), std::string::npos) << result.err;
    EXPECT_EQ(run({"--host", "ftp://127.0.0.1"}).exitCode, 2);
    EXPECT_EQ(run({"--download"}).exitCode, 2);
}

TEST_F(UpdateCheckCommand, ATooLargeOrTooSlowDownloadIsCutOffAndRemoved) {
    using Mode = LocalUpdateHost::Mode;
    struct Case {
        const char* what;
        std::string settings;
        // Called inside the loop, not while the table is built: the cases replace the same two
        // routes, so serving early would leave only the last one.
        std::function<void()> serve;
        std::string message;
    };
    // 3 MiB is well above the 1 MB limit of the first two cases.
    const QByteArray large(3 << 20, 'L');
    const std::string address = host.base().toStdString() + installerPath.toStdString();
    const Case cases[] = {
        {"size stated above the limit", "MaxDownloadMB=1\n", [&] { serveSigned(large); },
         address + " is too large: more than 1 MB"},
        {"size not stated, body above the limit", "MaxDownloadMB=1\n",
         [&] {
             // The last value leaves out Content-Length, so the tool can learn the size only by
             // counting what arrives.
             serveSigned(large, {{}, 200, Mode::Answer, false});
         },
         address + " is too large: more than 1 MB"},
        {"a byte now and then", "DownloadTime=2\n",
         [&] {
             // A byte every 200 ms stays within the idle limit of 1 s, yet 70000 bytes would take
             // 14000 s. Only the limit on the whole download, 2 s, can end this.
             serveSigned(installer, {{}, 200, Mode::Trickle});
         },
         address + " was sent too slowly: not complete within 2 s"},
    };
    const std::string folder = home + "downloads/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeSettings(c.settings);
        c.serve();
        const ProgramResult result =
            run({"--host", host.base().toStdString(), "--download", folder});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_TRUE(fs::is_empty(folder));
    }
}

TEST_F(UpdateCheckCommand, AVersionFileSentByteByByteEndsAtTheCheckDeadline) {
    writeSettings("CheckTime=2\n");
    // The 22 bytes repeated 100 times make 2200, or 440 s at one byte per 200 ms, with no gap long
    // enough for the idle limit.
    host.Serve("/downloads/kt7xxx/software.txt",
               {QByteArray("[99.0]\nFILENAME=x.deb\n").repeated(100), 200,
                LocalUpdateHost::Mode::Trickle});
    const ProgramResult result = run({"--host", host.base().toStdString()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("software.txt was sent too slowly: not complete within 2 s"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(host.Requests("/downloads/kt7xxx/software.txt"), 1) << "the deadline spans retries";
}

// Peak resident size of the largest program this test has waited for [bytes].
long long childrenPeakRss() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    // Linux gives ru_maxrss in KiB. It is a maximum that never falls, so the difference of two
    // readings tells how far a later program went beyond the earlier ones.
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

TEST_F(UpdateCheckCommand, ADownloadStreamsToDiskWithoutGrowingInMemory) {
    // A forked program's peak counts the test's own pages until it runs the tool, so the
    // test never holds the installer: the host makes it as it sends it.
    constexpr qsizetype kSize = 96 << 20;
    std::string signature;
    {
        // The array exists only for signing and is freed at the end of this block. Generated()
        // depends only on the offset, so the parts the host sends later add up to the same bytes.
        const QByteArray whole = LocalUpdateHost::Generated(0, kSize);
        signature = *about::SignContent(std::string_view(whole.constData(), whole.size()),
                                        TestKey("test-release.key"));
    }
    host.Serve(installerPath, {{}, 200, LocalUpdateHost::Mode::Answer, true, kSize});
    host.Serve(installerPath + ".sig", {QByteArray::fromStdString(signature)});
    // Under AddressSanitizer every freed buffer waits in a quarantine of up to 256 MiB before
    // its memory is used again, which the peak would count as held: the tool runs with a
    // small one, so the peak is what the download holds. Other builds ignore the setting.
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string previousOptions = sanitizerOptions ? sanitizerOptions : "";
    const std::string smallQuarantine =
        (previousOptions.empty() ? "" : previousOptions + ":") + "quarantine_size_mb=1";
    setenv("ASAN_OPTIONS", smallQuarantine.c_str(), 1);

    ProgramResult result = run({"--host", host.base().toStdString()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The run without a download is the baseline and has to come first: after the larger run the
    // peak could not rise again, and the growth would read 0.
    const long long checkOnly = childrenPeakRss();
    const std::string folder = home + "downloads/";
    result = run({"--host", host.base().toStdString(), "--download", folder});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(fs::file_size(folder + "kt7200-ostra_99.0_amd64.deb"), std::uintmax_t(kSize));
    const long long growth = childrenPeakRss() - checkOnly;
    if (previousOptions.empty())
        unsetenv("ASAN_OPTIONS");
    else
        setenv("ASAN_OPTIONS", previousOptions.c_str(), 1);
    EXPECT_LT(growth, 16LL << 20) << "a 96 MiB download raised the peak by more than 16 MiB";
}

} // namespace
} // namespace kt::testing
