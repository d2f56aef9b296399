// The "Firmware Programming Wizard" button: the library from the program's own folder gets
// the documented arguments with the ports closed, and a missing library or entry point is
// said clearly.

#include "connection/ui/port_pane.h"
#include "message_box_log.h"
#include "ui_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kt {
namespace {

namespace fs = std::filesystem;

// Each test builds its own program folder, points the port pane at it and then clicks the wizard
// button, so programFolder has to run before pressWizard. What the library received comes back
// through a file, and what the user is told comes back through MessageBoxLog.
class FirmwareWizardTest : public testing::UiFixture {
protected:
    // A program folder of the test's own with `library` as its wizard (none when empty).
    std::string programFolder(const char* library) {
        // Repeated calls in one test reuse this folder: creating it again does no harm, and a
        // library already there is overwritten.
        const fs::path folder = fs::path(dataFolder) / "program";
        fs::create_directories(folder / "dll");
        // With null the dll folder still exists but stays empty, so it is the library file that is
        // missing and not its folder.
        if (library)
            fs::copy_file(library, folder / "dll" / "libKT7200FirmwareUpdate.so",
                          fs::copy_options::overwrite_existing);
        find<ui::PortPane>("GroupBox1")->SetProgramFolder(folder.string());
        return folder.string();
    }
    void pressWizard() {
        QMetaObject::invokeMethod(find<QObject>("RzBitBtn15"), "click");
        // The click alone does not end the wizard run; btRescan being enabled again marks the end.
        ASSERT_TRUE(pump([&] { return find<QWidget>("btRescan")->isEnabled(); }))
            << "the list is scanned again";
    }
};

TEST_F(FirmwareWizardTest, TheLibraryGetsTheDocumentedArgumentsWithThePortsClosed) {
    auto* button = find<QWidget>("RzBitBtn15");
    EXPECT_EQ(button->toolTip(), "Start Wizard");
    programFolder(KT_WIZARD_STAND_IN);
    const std::string record = dataFolder + "wizard-call.txt";
    ::setenv("KT_WIZARD_RECORD", record.c_str(), 1);

    openVirtualController();
    ASSERT_TRUE(pump([&] { return context->connected(); }));
    // Copied while the command port is still open, since the wizard run closes the ports.
    const std::string portName = context->connection().commandRow()->PortName;
    testing::MessageBoxLog boxes;
    pressWizard();
    ::unsetenv("KT_WIZARD_RECORD");

    std::ifstream file(record);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "window\nhttps://www.norwel.example/downloads/kt7xxx/\n" + portName +
                              "\n0\n1\n" + context->helpFile() + "\n");
    EXPECT_FALSE(context->connection().AnyOpen()) << "the ports were closed for the wizard";
    EXPECT_FALSE(context->connected());
    EXPECT_EQ(boxes.Joined(), "");
}

TEST_F(FirmwareWizardTest, AMissingLibraryOrEntryPointIsSaid) {
    const std::string folder = fs::path(programFolder(nullptr)).lexically_normal().string();
    const std::string path = folder + "/dll/libKT7200FirmwareUpdate.so";
    {
        testing::MessageBoxLog boxes;
        pressWizard();
        ASSERT_EQ(boxes.texts.size(), 1) << boxes.Joined();
        const std::string shown = boxes.texts.front().toStdString();
        // Searching backwards from position 0 can match only at the start, so this is a "starts
        // with" check.
        EXPECT_EQ(shown.rfind("Error | Модуль не найден. " + path + "\n", 0), 0u) << shown;
        EXPECT_NE(shown.find("No such file"), std::string::npos) << "the system's reason";
        // The second folder lies beside the program folder: with /tmp/x/program it is
        // /tmp/x/lib/kt7200-ostra/dll once normalised.
        const std::string searched =
            "could not be loaded. Folders searched:\n" + folder + "/dll\n" +
            (fs::path(folder) / "../lib/kt7200-ostra/dll").lexically_normal().string();
        EXPECT_GT(shown.size(), searched.size());
        EXPECT_EQ(shown.substr(shown.size() - searched.size()), searched)
            << "every folder, in English, after the system's text";
    }
    // Same folder, now with a library that loads, so the failure moves from loading to looking up
    // the entry point.
    programFolder(KT_WIZARD_WITHOUT_ENTRY);
    {
        testing::MessageBoxLog boxes;
        pressWizard();
        ASSERT_EQ(boxes.texts.size(), 1) << boxes.Joined();
        EXPECT_NE(boxes.texts.front().indexOf("_ShowWizard"), -1) << boxes.Joined();
    }
}

} // namespace
} // namespace kt
