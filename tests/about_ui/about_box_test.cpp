/*
 * Drives the about box's update from the check to the opened installer, against a local host and
 * with message boxes, opened addresses and log lines recorded. configure() signs a generated
 * installer and points the program at the host and the test key. A test then sets the host's
 * routes, runs checkedAboutBox() for the check and download() for the link, and looks at the
 * result, the messages and the update folder. Both helpers pump events until the box's signal
 * arrives, so routes have to be served before they are called.
 */
#include "local_update_host.h"
#include "message_box_log.h"
#include "modal_hand.h"
#include "ui_fixture.h"

#include "about/installer_signature.h"
#include "about/ui/about_box.h"
#include "about/ui/progress_box.h"
#include "app/ui/help_window.h"
#include "common/atomic_file.h"
#include "diagnostics/logger.h"
#include "test_keys.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include <mutex>

namespace kt::testing {
namespace {

namespace fs = std::filesystem;
using about::net::DownloadResult;
using about::net::DownloadStatus;
using Mode = LocalUpdateHost::Mode;

const QString kFolder = "/downloads/kt7xxx/";
const QString kInstaller = "KT7200 Ostra 99.0.0.deb";
// The same name as the host sees it in a request, with blanks as %20. 99.0.0 has to stay above
// KT_VERSION, or there is no offer to test.
const QString kInstallerPath = kFolder + "KT7200%20Ostra%2099.0.0.deb";

// Files left in a folder, hidden ones included; none when it does not exist.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (fs::exists(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    return names;
}

class AboutBoxTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // Comes before configure(), which already signs. A failure here ends SetUp(), and the test
        // body does not run.
        ASSERT_TRUE(about::InitSignatures());
        configure();
    }
    // Points the program at the local host and the test key, and keeps what it opens and logs.
    void configure() {
        installer = QByteArray(300 * 1024, '\0');
        // i * 7 cut to a byte repeats only after 256 bytes: 0, 7, 14 and so on, with i = 37 giving
        // 259, stored as 3.
        for (int i = 0; i < installer.size(); ++i)
            installer[i] = static_cast<char>(i * 7);
        signature = QByteArray::fromStdString(
            *about::SignContent(installer.toStdString(), TestKey("test-release.key")));
        context->settings().updateHost = host.base().toStdString();
        context->settingsFile().Set("Update", "PublicKey", TestKey("test-release.pub"));
        context->settingsFile().Set("Update", "Timeout", "1");
        context->setDesktop([this](const QUrl& url) {
            opened << url;
            return true;
        });
        diagnostics::SetLogSink([this](diagnostics::LogLevel, std::string_view line) {
            std::lock_guard lock(logMutex);
            // The line is a view with no guaranteed terminating zero, so its length goes along and
            // the text is copied.
            log << QString::fromUtf8(line.data(), static_cast<int>(line.size()));
        });
    }
    void TearDown() override {
        // The sink captures this fixture, so it goes first; a line logged after the fixture's end
        // would reach a destroyed list.
        diagnostics::SetLogSink({});
        UiFixture::TearDown();
    }

    void offer(const QByteArray& versionFile) {
        host.Serve(kFolder + "software.txt", {versionFile});
    }
    void serveInstaller(const QByteArray& body, Mode mode = Mode::Answer) {
        host.Serve(kInstallerPath, {body, 200, mode});
        // The signature is that of the untouched installer whatever the body is, which is how a
        // tampered body comes to fail.
        host.Serve(kInstallerPath + ".sig", {signature});
    }

    // The main window's about box after its update check; false when the check never ended.
    ui::TAboutBox* checkedAboutBox(bool* newer = nullptr) {
        auto* box = ui::TAboutBox::Instance(*context, window.get());
        bool finished = false;
        QObject::connect(box, &ui::TAboutBox::updateCheckFinished, box, [&](bool offered) {
            finished = true;
            if (newer) *newer = offered;
        });
        box->StartUpdateCheck();
        EXPECT_TRUE(pump([&] { return finished; })) << "the update check ends";
        return box;
    }

    DownloadResult download(ui::TAboutBox* box, const std::function<void()>& whileRunning = {}) {
        std::optional<DownloadResult> result;
        QObject::connect(box, &ui::TAboutBox::downloadFinished, box,
                         [&](const DownloadResult& r) { result = r; });
        emit find<QLabel>("lbAbout")->linkActivated("UPDATE");
        // Runs before any events are pumped here, so it sees the download just started and its box
        // open.
        if (whileRunning) whileRunning();
        EXPECT_TRUE(pump([&] { return result.has_value(); })) << "the download ends";
        // After a timeout the caller gets a default result to compare instead of reading an empty
        // optional.
        return result.value_or(DownloadResult{});
    }

    QString aboutText() { return find<QLabel>("lbAbout")->text(); }
    QStringList logLines() {
        std::lock_guard lock(logMutex);
        return log;
    }
    std::string updateFolder() const { return dataFolder + "update/"; }

    LocalUpdateHost host;
    QByteArray installer;
    QByteArray signature;
    QList<QUrl> opened;
    std::mutex logMutex;
    QStringList log;
    const QString caption = QString("KT7200 Ostra ") + KT_VERSION;
};

TEST_F(AboutBoxTest, ANewerSignedInstallerIsOfferedDownloadedWithProgressAndOpened) {
    offer("[99.0.0]\r\nfilename=" + kInstaller.toUtf8() + "\r\n");
    serveInstaller(installer);
    bool newer = false;
    ui::TAboutBox* box = checkedAboutBox(&newer);
    EXPECT_TRUE(newer);
    EXPECT_EQ(window->windowTitle(), caption);
    EXPECT_TRUE(aboutText().contains("Available version:")) << aboutText().toStdString();
    EXPECT_TRUE(aboutText().contains("<a href=\"UPDATE\"><b>[99.0.0]</b></a>"));
    auto* hint = find<QLabel>("lbUpdateOffer");
    EXPECT_TRUE(hint->text().contains("Version [99.0.0] is available"));

    auto* progress = find<ui::ProgressBox>("TfrmProgressBox");
    auto* bar = find<QProgressBar>("ProgressBar1");
    int highest = 0;
    // Follows the values as they are set, so the check at the end does not depend on what the bar
    // shows once its box is hidden.
    QObject::connect(bar, &QProgressBar::valueChanged, bar,
                     [&](int value) { highest = std::max(highest, value); });
    MessageBoxLog messages;
    const DownloadResult result = download(box, [&] {
        EXPECT_TRUE(progress->isVisible());
        EXPECT_EQ(progress->windowTitle(), "Download");
        // The address is shown encoded, with %20, while the target file keeps its blanks.
        EXPECT_EQ(find<QLabel>("lbCaption")->text(),
                  host.base() + kInstallerPath + "\nTo file:\"" + box->installerPath() + "\"");
        EXPECT_EQ(box->Tag(), 1);
    });

    EXPECT_EQ(result.status, DownloadStatus::Ready) << result.message.toStdString();
    EXPECT_EQ(box->Tag(), 0);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(highest, bar->maximum()) << "the bar reached its end";
    EXPECT_EQ(messages.Joined(), "");
    const std::string path = updateFolder() + kInstaller.toStdString();
    ASSERT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(path))});
    std::string saved, error;
    ASSERT_TRUE(common::ReadWholeFile(path, saved, error)) << error;
    EXPECT_EQ(saved, installer.toStdString());
    // The listing includes hidden files, so a partial file left beside the installer would fail
    // here.
    EXPECT_EQ(filesIn(updateFolder()), std::vector<std::string>{kInstaller.toStdString()});
}

TEST_F(AboutBoxTest, TheRunningVersionIsNotOffered) {
    offer(QByteArray("[") + KT_VERSION + "]\nFILENAME=a.deb\n");
    // Starts as the wrong answer, so a check that reports nothing fails as well.
    bool newer = true;
    checkedAboutBox(&newer);
    EXPECT_FALSE(newer);
    EXPECT_FALSE(aboutText().contains("Available version")) << aboutText().toStdString();
    EXPECT_TRUE(aboutText().endsWith("<br>"));
    EXPECT_EQ(window->findChild<QLabel*>("lbUpdateOffer"), nullptr);
}

TEST_F(AboutBoxTest, AFailedCheckIsOnlyALineInTheLogAfterOneRetry) {
    struct Case {
        const char* what;
        std::optional<LocalUpdateHost::Route> versionFile; // nothing: 404
        bool hostDown = false;
    };
    // The 404 case has to come first: the host outlives the window and keeps its routes, and this
    // case relies on no version file having been served.
    const Case cases[] = {
        {"404", std::nullopt},
        {"a host that never answers", LocalUpdateHost::Route{"", 200, Mode::Silent}},
        {"nothing listening", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        closeWindow();
        createWindow();
        configure();
        {
            // The block frees the mutex before the check, whose log lines take it in the sink.
            std::lock_guard lock(logMutex);
            log.clear();
        }
        if (c.versionFile) host.Serve(kFolder + "software.txt", *c.versionFile);
        // Has to follow configure(), which sets the local host's address.
        if (c.hostDown) context->settings().updateHost = "http://127.0.0.1:1";
        // Requests add up over the cases: 2 after the first, 4 after the second, so the difference
        // is what counts.
        const int before = host.Requests(kFolder + "software.txt");
        MessageBoxLog messages;
        checkedAboutBox();
        EXPECT_EQ(messages.Joined(), "");
        EXPECT_EQ(window->windowTitle(), caption);
        EXPECT_EQ(window->findChild<QLabel*>("lbUpdateOffer"), nullptr);
        EXPECT_FALSE(aboutText().contains("Available version"));
        if (!c.hostDown) {
            EXPECT_EQ(host.Requests(kFolder + "software.txt") - before, 2);
        }
        EXPECT_EQ(logLines().filter("Update check:").size(), 1)
            << logLines().join("\n").toStdString();
    }
}

TEST_F(AboutBoxTest, AnInstallerWithoutTheMakersSignatureIsDeletedAndReported) {
    struct Case {
        const char* what;
        std::function<void()> serve;
        const char* message;
    };
    QByteArray tampered = installer;
    tampered[1000] = static_cast<char>(tampered[1000] ^ 0x20);
    const Case cases[] = {
        {"tampered", [&] { serveInstaller(tampered); },
         "Software update | The download was not signed by the maker: its signature does not match "
         "the maker's key."},
        {"no signature", [&] { host.Serve(kInstallerPath, {installer}); },
         "Software update | The download was not signed by the maker: its signature could not be "
         "fetched (The server "
         "answered 404 Not Found for "},
        {"signature of another file",
         [&] {
             serveInstaller(installer);
             // Has to follow serveInstaller(), which serves the whole signature. 63 bytes are one
             // too few, so this is reported as not being a signature rather than as one that does
             // not match.
             host.Serve(kInstallerPath + ".sig", {signature.left(63)});
         },
         "Software update | The download was not signed by the maker: its signature file is not a "
         "signature."},
        {"no installer", [&] { host.Serve(kInstallerPath + ".sig", {signature}); },
         "Error | The server answered 404 Not Found for "},
    };
    offer("[99.0.0]\nFILENAME=" + kInstaller.toUtf8());
    ui::TAboutBox* box = checkedAboutBox();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both routes go back to 404 first, or a file served for an earlier case would still be
        // there for "no signature" and "no installer".
        host.Serve(kInstallerPath, {"not found", 404});
        host.Serve(kInstallerPath + ".sig", {"not found", 404});
        c.serve();
        MessageBoxLog messages;
        download(box);
        // download() returns on the finished signal, and the message may come after it.
        EXPECT_TRUE(pump([&] { return !messages.texts.isEmpty(); }));
        // Only the start is compared, because the 404 messages go on after these words.
        EXPECT_TRUE(messages.Joined().starts_with(c.message)) << messages.Joined();
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_EQ(filesIn(updateFolder()), std::vector<std::string>{});
        EXPECT_FALSE(find<ui::ProgressBox>("TfrmProgressBox")->isVisible());
    }
}

TEST_F(AboutBoxTest, CancelStopsTheDownloadAndLeavesNothingWhileClosingIsRefused) {
    offer("[99.0.0]\nFILENAME=" + kInstaller.toUtf8());
    serveInstaller(installer, Mode::Stall);
    ui::TAboutBox* box = checkedAboutBox();
    auto* progress = find<ui::ProgressBox>("TfrmProgressBox");
    MessageBoxLog messages;
    const DownloadResult result = download(box, [&] {
        // The stalled host sends a part and then stops, so the bar leaves 0 but the download is
        // still running when it is cancelled. A failed ASSERT leaves only this lambda, not the
        // test.
        ASSERT_TRUE(pump([&] { return find<QProgressBar>("ProgressBar1")->value() > 0; }));
        progress->close();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(progress, &escape);
        EXPECT_TRUE(progress->isVisible()) << "closing is refused while the download runs";
        progress->findChild<QPushButton*>("btCancel")->click();
    });
    EXPECT_EQ(result.status, DownloadStatus::Cancelled);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(messages.Joined(), "");
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(filesIn(updateFolder()), std::vector<std::string>{});
}

TEST_F(AboutBoxTest, HelpAboutShowsTheBoxAndItsHelp) {
    bool shown = false;
    // Set up before the action, which does not return until the modal box is closed by accept().
    testing::OnNextModal<ui::TAboutBox>([&](ui::TAboutBox* box) {
        shown = box->windowTitle() == "About";
        box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help)->click();
        box->accept();
    });
    window->RunAction("actAbout");
    EXPECT_TRUE(shown);
    EXPECT_EQ(window->windowTitle(), caption);
    // The help window is found under the main window and stays open after the box has closed.
    auto* help = window->findChild<ui::HelpWindow*>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
}

} // namespace
} // namespace kt::testing
