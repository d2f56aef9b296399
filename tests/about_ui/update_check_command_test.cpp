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
#include <string>

#include <unistd.h>

namespace kt::testing {
namespace {

namespace fs = std::filesystem;

class UpdateCheckCommand : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(about::InitSignatures());
        // ctest runs this fixture's tests in parallel processes: each needs its own folder.
        home = ::testing::TempDir() + "kt7200-update-check-" + std::to_string(getpid()) + "/";
        fs::remove_all(home);
        fs::create_directories(home + "Norwel/KT7200 Ostra");
        std::string error;
        ASSERT_TRUE(common::WriteFileAtomically(
            home + "Norwel/KT7200 Ostra/KT7200 Ostra.ini",
            "[Update]\nPublicKey=" + TestKey("test-release.pub") + "\nTimeout=1\n", error));
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        host.Serve("/downloads/kt7xxx/software.txt",
                   {"[99.0]\nFILENAME=kt7200-ostra_99.0_amd64.deb\n"});
        host.Serve(installerPath, {installer});
        host.Serve(installerPath + ".sig",
                   {QByteArray::fromStdString(
                       *about::SignContent(installer.toStdString(), TestKey("test-release.key")))});
    }
    void TearDown() override {
        unsetenv("XDG_DATA_HOME");
        fs::remove_all(home);
    }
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
    EXPECT_EQ(result.out, std::string("{\"current\":\"") + KT_VERSION +
                              "\",\"available\":\"[99.0]\",\"offered\":true,\"installer\":\"kt7200-"
                              "ostra_99.0_amd64.deb\","
                              "\"downloaded\":\"" +
                              folder + "kt7200-ostra_99.0_amd64.deb\"}\n");
    EXPECT_EQ(fs::file_size(folder + "kt7200-ostra_99.0_amd64.deb"), 70000u);
    fs::remove_all(folder);

    QByteArray tampered = installer;
    tampered[5] = 'K';
    host.Serve(installerPath, {tampered});
    result = run({"--host", host.base().toStdString(), "--download", folder});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("not signed by the maker (its signature does not match the maker's "
                              "key); it was deleted"),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(UpdateCheckCommand, SameVersionAndFailuresAreToldApart) {
    host.Serve("/downloads/kt7xxx/software.txt",
               {QByteArray("[") + KT_VERSION + "]\nFILENAME=x.deb\n"});
    ProgramResult result = run({"--host", host.base().toStdString()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, std::string("current version: ") + KT_VERSION + "\navailable version: [" +
                              KT_VERSION + "]\nupdate offered: no\n");

    result = run({"--host", "http://127.0.0.1:1"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("Connection refused"), std::string::npos) << result.err;
    EXPECT_EQ(run({"--host", "ftp://127.0.0.1"}).exitCode, 2);
    EXPECT_EQ(run({"--download"}).exitCode, 2);
}

} // namespace
} // namespace kt::testing
