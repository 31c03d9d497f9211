// The desktop side of the online version check: the Help menu's check, the About box, the
// window's copies of the version file, the question box and the end for the installer.
#include "desktop/versioncheckview.h"

#include "desktop/aboutdialog.h"
#include "desktop/tarnmainwindow.h"
#include "frame/tarnconfig.h"
#include "session/unitsession.h"
#include "tests/desktop/desktoptestsupport.h"
#include "tests/support/networkisolation.h"
#include "tests/support/testsigner.h"
#include "ui_aboutdialog.h"
#include "ui_tarnmainwindow.h"
#include "update/installerlauncher.h"
#include "update/onlineversioncheck.h"
#include "update/signaturecheck.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Both methods refuse and fill `why`, so a check that gets as far as an installer ends there with
// a reason, and no test in this fixture can start a program.
class NoInstaller : public InstallerLauncher
{
public:
    bool verify(const QString &, const QString &, QString *why) override
    {
        *why = QStringLiteral("not in this test");
        return false;
    }
    bool startDetached(const QString &, QString *why) override
    {
        *why = QStringLiteral("not in this test");
        return false;
    }
};

class VersionCheckViewTest : public DesktopTest
{
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        QString why;
        // The isolation check comes before the window and the check are built, so a host with a
        // real network fails the test before either of them could use it.
        ASSERT_TRUE(tarntest::isNetworkIsolated(&why)) << why.toStdString();
        ASSERT_TRUE(applData.isValid());
        // Set before the window and the check exist, so that timers they set up while being
        // constructed already see the scale.
        TarnConfig::setTimerScale(0.01);
        window = std::make_unique<TarnMainWindow>(options, &session);
        window->aboutDialog = new AboutDialog(window.get());
        view = std::make_unique<VersionCheckView>(window.get());
        // The check gets bare pointers to the view and the launcher, and the window below gets a
        // bare pointer to the check. The fixture stays the owner of all of them.
        check = std::make_unique<OnlineVersionCheck>(options, applData.path(), applData.path() + "/downloads", view.get(),
                                                     &launcher);
        window->versionCheck = check.get();
    }
    void TearDown() override
    {
        // The check goes first because it points at the view, which in turn was made for the
        // window. The keyring path is static, so it is replaced as well; otherwise the publisher's
        // path set by one test would still hold in the next.
        check.reset();
        window.reset();
        GpgvSignatureCheck::setPublisherKeyringPath(QString());
        DesktopTest::TearDown();
    }

    // Polls about every 5 ms for at most 5 seconds. qWait() runs the event loop, without which
    // network results and timers would never be delivered. The condition is evaluated once more at
    // the end, so a change during the last wait still counts.
    static bool waitFor(const std::function<bool()> &condition)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < 5000)
            QTest::qWait(5);
        return condition();
    }

    CommandLineOptions options;
    UnitSession session{options};
    QTemporaryDir applData;
    NoInstaller launcher;
    std::unique_ptr<TarnMainWindow> window;
    std::unique_ptr<VersionCheckView> view;
    std::unique_ptr<OnlineVersionCheck> check;
};

TEST_F(VersionCheckViewTest, HelpMenuCheckWithoutServerShowsNoConnection)
{
    // Nothing listens there: the probe is refused.
    TarnConfig::setDownloadHost(loopbackAddress(1) + ":9");
    // trigger() runs the connected slot before it returns, so the mark for a manual check is
    // already set on the next line. It is cleared again by the time the failure is shown in the
    // About box.
    window->ui->actionCheck_versions->trigger();
    EXPECT_TRUE(window->manualVersionCheck);

    ASSERT_TRUE(waitFor([&] { return window->aboutDialog->isVisible(); }));
    const Ui::AboutDialog &about = *window->aboutDialog->ui;
    EXPECT_EQ(about.lblToolName->text(), "No internet connection!");
    EXPECT_EQ(about.lblSwVersion->text(), "Tarn Version: not available!");
    EXPECT_EQ(about.lblBinSwVersion->text(), "KL-BIN Version: not available!");
    EXPECT_FALSE(window->manualVersionCheck);
}

TEST_F(VersionCheckViewTest, AboutReadsTheVersionFileAgain)
{
    // The version file as the publisher signed it.
    tarntest::TestSigner &publisher = tarntest::TestSigner::shared(QStringLiteral("publisher"));
    ASSERT_EQ(publisher.error(), QString());
    GpgvSignatureCheck::setPublisherKeyringPath(publisher.keyringPath());
    // Each line has the form file name, colon, "v=", version. The first gives `binVersion`
    // "KL-1.6.5"; the second gives both `newToolVersion` "1.3.0" and `installerFile`
    // "Tarn_1.3.0.run".
    const QByteArray text = "KL.bin:v=KL-1.6.5\nTarn_1.3.0.run:v=1.3.0\n";
    // The signature covers exactly the bytes of `text`, so both files must come from the same
    // array. Each QFile closes at the end of its pass, which puts the contents on disk before the
    // action reads them.
    for (const auto &[name, bytes] : {std::pair{"/VersionInfo.txt", text}, std::pair{"/VersionInfo.txt.sig", publisher.sign(text)}}) {
        QFile file(applData.path() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    window->ui->actionAbout->trigger();
    // There is no wait here: the action has to read the file and fill the window's copies before
    // trigger() returns.
    EXPECT_EQ(window->binVersion, "KL-1.6.5");
    EXPECT_EQ(window->newToolVersion, "1.3.0");
    EXPECT_EQ(window->installerFile, "Tarn_1.3.0.run");
    EXPECT_EQ(window->aboutDialog->ui->lblBinSwVersion->text(), "KL-BIN Version: KL-1.6.5");
    EXPECT_TRUE(window->aboutDialog->isVisible());
}

TEST_F(VersionCheckViewTest, QuestionGoesToTheWindowsBox)
{
    // The recorder answers in place of the user, so nothing blocks. Changing `answer` between the
    // calls shows that the result follows the button and is not fixed.
    BoxRecorder boxes(QMessageBox::Yes);
    EXPECT_TRUE(view->askYesNo("New Tarn software version available.", "Start?"));
    boxes.answer = QMessageBox::No;
    EXPECT_FALSE(view->askYesNo("New Tarn software version available.", "Start?"));
    ASSERT_EQ(boxes.requests.size(), 2);
    EXPECT_EQ(boxes.requests.first().title, "New Tarn software version available.");
}

TEST_F(VersionCheckViewTest, RunningInstallerMarksTheWindow)
{
    // The exit it arms goes with the window at the end of the test.
    view->endForInstaller();
    EXPECT_TRUE(window->installerStarted);
}

} // namespace
