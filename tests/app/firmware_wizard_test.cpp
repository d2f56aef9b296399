// Where the firmware wizard library is looked for, and the wide strings it is given.

#include "app/firmware_wizard.h"

#include <gtest/gtest.h>

namespace kt::app {
namespace {

// Compares the results of two functions by value: the ordered list of paths tried for the library,
// and UTF-8 text turned into wide characters. The list is compared whole, so an added search place
// fails.
TEST(FirmwareWizardTest, TheLibraryIsLookedForOnlyBesideTheProgramAndInItsInstalledPlace) {
    EXPECT_EQ(
        WizardLibraryCandidates("/opt/kt/bin"),
        (std::vector<std::string>{"/opt/kt/bin/dll/libKT7200FirmwareUpdate.so",
                                  "/opt/kt/lib/kt7200-ostra/dll/libKT7200FirmwareUpdate.so"}));
    // A trailing slash must not count as a folder level: the parent is still /usr.
    EXPECT_EQ(WizardLibraryCandidates("/usr/bin/").back(),
              "/usr/lib/kt7200-ostra/dll/libKT7200FirmwareUpdate.so");
}

TEST(FirmwareWizardTest, TextBecomesThePlatformsWideCharacters) {
    EXPECT_EQ(WideText("https://host/downloads/kt7xxx/"), L"https://host/downloads/kt7xxx/");
    EXPECT_EQ(WideText("/home/Пользователь/help.html"), L"/home/Пользователь/help.html");
    // wchar_t has 32 bits on Linux, so these four bytes become one element, not a surrogate pair.
    EXPECT_EQ(WideText("\xF0\x9F\x94\xA5"), std::wstring(1, wchar_t(0x1F525)));
    EXPECT_EQ(WideText("a\xC3"), L"a\uFFFD") << "a cut sequence is replaced, not read past";
    EXPECT_EQ(WideText("\x80z"), L"\uFFFDz");
    EXPECT_EQ(WideText(""), L"");
}

} // namespace
} // namespace kt::app
