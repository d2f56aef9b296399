/*
 * Feeds literal version files and host settings to the update code, without a network, and checks
 * what comes out. ReadUpdateOffer() compares the file's first line with the running version and
 * takes the installer's name from the line after it. That name goes into InstallerAddress(), whose
 * result SignatureAddress() extends and LocalFileName() turns back into the name.
 */
#include "about/dotted_version.h"
#include "about/update_address.h"
#include "about/update_offer.h"

#include <gtest/gtest.h>

namespace kt::about {
namespace {

TEST(UpdateOffer, NewerOnlyWhenTheDottedVersionIsHigherPartByPart) {
    struct Case {
        const char* current;
        const char* available;
        bool newer;
    };
    // The first differing part decides, and missing parts count as zero: 1.2 equals 1.2.0 but is
    // below 1.2.0.1. Brackets and blanks around the version are ignored.
    const Case cases[] = {
        {"1.0.0.52", "[1.0.0.53]", true},
        {"1.0.0.52", "[1.0.0.52]", false},
        {"1.0.0.53", "[1.0.0.52]", false},
        // Gluing the digits together would get both of these wrong (1210 against 130).
        {"1.2.10", "1.3.0", true},
        {"1.3.0", "1.2.10", false},
        {"1.2", "1.2.0", false},
        {"1.2", "1.2.0.1", true},
        {"0.1.0", "  [ 0.2.0 ]  ", true},
        // An unreadable version offers nothing.
        {"0.1.0", "", false},
        {"0.1.0", "new!", false},
        {"0.1.0", "1..2", false},
        {"0.1.0", "1.-2", false},
    };
    for (const Case& c : cases) {
        const std::string file = std::string(c.available) + "\nFILENAME=x.deb\n";
        const UpdateOffer offer = ReadUpdateOffer(c.current, file);
        EXPECT_EQ(offer.newer, c.newer) << c.current << " -> " << c.available;
    }
}

TEST(UpdateOffer, TheVersionTextIsShownAsTheHostWroteIt) {
    const UpdateOffer offer = ReadUpdateOffer("1.0.0.52", "  [1.0.0.53]  \r\nFILENAME=a.deb\r\n");
    EXPECT_EQ(offer.file.availableVersion, "[1.0.0.53]");
    EXPECT_EQ(offer.file.installerName, "a.deb");
}

TEST(UpdateAddress, BlanksTravelAsPercent20AndComeBackInTheLocalName) {
    // The key also matches in lower case and blanks around the line are dropped, but the blank
    // inside the name stays.
    const UpdateOffer offer = ReadUpdateOffer("1.0", "[2.0]\n  filename=Setup 1.exe  \nignored\n");
    ASSERT_EQ(offer.file.installerName, "Setup 1.exe");
    const std::string address = InstallerAddress("https://host.example", offer.file.installerName);
    EXPECT_EQ(address, "https://host.example/downloads/kt7xxx/Setup%201.exe");
    EXPECT_EQ(LocalFileName(address), "Setup 1.exe");
    EXPECT_EQ(SignatureAddress(address), address + ".sig");
    EXPECT_EQ(VersionFileAddress("https://host.example"),
              "https://host.example/downloads/kt7xxx/software.txt");
}

TEST(UpdateOffer, AVersionFileWithoutAFileNameStillOffersTheVersion) {
    // Without a line that starts with FILENAME= the name is missing, not refused, so there is no
    // warning.
    for (const char* text :
         {"[2.0]", "[2.0]\n", "[2.0]\nNAME=a.deb\n", "[2.0]\nthe file is FILENAME=a.deb"}) {
        const UpdateOffer offer = ReadUpdateOffer("1.0", text);
        EXPECT_TRUE(offer.newer) << text;
        EXPECT_EQ(offer.file.installerName, "") << text;
        EXPECT_EQ(offer.file.warning, "") << text;
    }
}

TEST(UpdateOffer, NamesThatWouldLeaveTheUpdateFolderAreRefused) {
    const std::string longName(kMaxInstallerNameLength + 1, 'a');
    // longName goes in as a C string because the elements of the list have to be of one type.
    for (const std::string name : {"../kt.deb", "..", "sub/kt.deb", "/etc/passwd", "a\\b.exe",
                                   "kt\x01.deb", "kt\x7f.deb", longName.c_str(), ""}) {
        const UpdateOffer offer = ReadUpdateOffer("1.0", "[2.0]\nFILENAME=" + name + "\n");
        EXPECT_EQ(offer.file.installerName, "") << name;
        // Unlike a missing line, a refused name leaves a warning; so does FILENAME= with nothing
        // after it.
        EXPECT_NE(offer.file.warning, "") << name;
    }
    // A name of exactly the maximum length is still accepted.
    const std::string longest(kMaxInstallerNameLength, 'a');
    EXPECT_EQ(ReadUpdateOffer("1.0", "[2.0]\nFILENAME=" + longest).file.installerName, longest);
    EXPECT_EQ(
        ReadUpdateOffer("1.0", "[2.0]\nFILENAME=kt7200-ostra_0.2.0_amd64.deb").file.installerName,
        "kt7200-ostra_0.2.0_amd64.deb");
}

TEST(UpdateAddress, HostsWithoutASchemeUseHttpsAndOnlyHttpOrHttpsAreTaken) {
    struct Case {
        const char* setting;
        const char* base; // empty: refused
    };
    // The base comes back without its last slash, because paths that start with one are appended
    // to it.
    const Case cases[] = {
        {"www.norwel.example", "https://www.norwel.example"},
        {" https://www.norwel.example/ ", "https://www.norwel.example"},
        {"HTTP://127.0.0.1:8080/", "http://127.0.0.1:8080"},
        {"ftp://www.norwel.example", ""},
        {"file:///etc", ""},
        {"https://", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(UpdateBaseAddress(c.setting, error), c.base) << c.setting;
        // An error text is expected exactly when the address is refused.
        EXPECT_EQ(error.empty(), *c.base != '\0') << c.setting;
    }
}

} // namespace
} // namespace kt::about
