/*
 * Runs the whole online version check against a scripted HTTP server on a loopback address. The
 * chain goes from the probe file to the firmware package and its signature, then to the version
 * file inside, the installer and its signature, the question to the user, and the check and start
 * of a private copy. The release's signature is a real one, made by TestSigner and checked with
 * gpgv; the installer's is judged by a RecordingLauncher. Tests change one answer or setting
 * before the start and look at the requests, files and recorded calls afterwards.
 */
#include "update/onlineversioncheck.h"

#include "update/signaturecheck.h"

#include "frame/tarnconfig.h"
#include "tests/support/logcapture.h"
#include "tests/support/networkisolation.h"
#include "tests/support/testsigner.h"
#include "tests/update/hostilesignature.h"
#include "tests/update/packagebuilder.h"
#include "tests/update/scriptedhttpserver.h"
#include "tests/update/updatetestsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

namespace {

const QString installer = QStringLiteral("Tarn_1.3.0.run");
// 10 + 5000 + 8 = 5018 bytes, enough for a transfer to be cut off well before its end.
const QByteArray installerBytes = QByteArray("#!/bin/sh\n") + QByteArray(5000, '#') + "\nexit 0\n";
// No real signature is needed: the RecordingLauncher decides by its own setting whether the
// installer is valid.
const QByteArray signatureBytes = "signature of the installer";
const QByteArray image = "image KL-1.6.5 bytes";
// The package comes from a query, but its signature from a plain path beside the release. The
// server is asked for exactly these strings, so both must match what the program forms.
const QString packagePath = QStringLiteral("/klx/archive.php?rootpath=KL-1.6.x");
const QString packageSignaturePath = QStringLiteral("/klx/KL-1.6.x/klpack.fw.sig");

// The first line describes the firmware image, the second the tool. In
// "Tarn_1.3.0.run:TarnVersion=1.3.0" the installer's name stands before the colon and its version
// after the equals sign; tests also use "v" as the label.
QByteArray versionFile(const QString &toolLine)
{
    return "KL.bin:KLVersion=KL-1.6.5:0123456789abcdef0123456789abcdef\r\n" + toolLine.toUtf8() + "\r\n";
}

QByteArray package(const QString &toolLine)
{
    // The version file travels inside the package here, so one signature over the package covers
    // it and the image.
    return packageEntry("VersionInfo.txt", versionFile(toolLine)) + packageEntry("KL.bin", image);
}

// The key is made at the first call and then shared by all tests, since making one for each would
// take long.
tarntest::TestSigner &publisher()
{
    return tarntest::TestSigner::shared(QStringLiteral("publisher"));
}

class OnlineVersionCheckTest : public NetworkIsolatedTest
{
protected:
    void SetUp() override
    {
        NetworkIsolatedTest::SetUp();
        TarnConfig::setTimerScale(tarntest::downloadTimerScale);
        ASSERT_TRUE(applData.isValid() && downloads.isValid());
        // The server has to listen before its address is handed on, as hostAndPort() is read right
        // after.
        ASSERT_TRUE(server.listen(loopbackAddress(1)));
        TarnConfig::setDownloadHost(server.hostAndPort());
        // A key that could not be made ends the set-up here with the reason, instead of letting
        // later signature checks fail for no visible cause.
        ASSERT_EQ(publisher().error(), QString());
        GpgvSignatureCheck::setPublisherKeyringPath(publisher().keyringPath());
        serveRelease(installer + ":TarnVersion=1.3.0");
    }
    void TearDown() override
    {
        // These settings are static and outlive the fixture; left in place they would reach the
        // next test in this process.
        GpgvSignatureCheck::setPublisherKeyringPath(QString());
        TarnConfig::resetOverrides();
    }

    // The download server with a release whose version file has the tool line given.
    void serveRelease(const QString &toolLine)
    {
        server.answer("/klx/test_download.txt", ScriptedHttpServer::ok("probe"));
        const QByteArray bytes = package(toolLine);
        server.answer(packagePath, ScriptedHttpServer::ok(bytes));
        // The signature must be made over the very bytes that are served, so both answers use the
        // same array.
        server.answer(packageSignaturePath, ScriptedHttpServer::ok(publisher().sign(bytes)));
        server.answer("/klx/Tarn/" + installer, ScriptedHttpServer::ok(installerBytes));
        server.answer("/klx/Tarn/" + installer + ".sig", ScriptedHttpServer::ok(signatureBytes));
    }

    std::unique_ptr<OnlineVersionCheck> makeCheck(const CommandLineOptions &options = CommandLineOptions())
    {
        auto check = std::make_unique<OnlineVersionCheck>(options, applData.path(), downloads.path(), &ui, &launcher);
        // A fixed version keeps the comparison independent of the version this program is built
        // with. A test that needs another one sets it before the start.
        check->runningVersion = QStringLiteral("1.2.20.2");
        return check;
    }

    // As long as the program lets a whole check take: the probe, the release (the package,
    // or the version file beside the image), its signature, the installer and its
    // signature, with the release's signature checked (twice for two checks at once).
    static int checkBoundMs() { return tarntest::downloadsBoundMs(5, 2); }

    // Runs a check to its end: the installer offered or refused, or the chain over.
    void runCheck(OnlineVersionCheck &check, const std::function<bool()> &done)
    {
        // The condition must describe something the chain reaches late, since the expectations
        // follow soon after it. If it does not come true in time, the requests made so far show
        // how far the chain got.
        check.startDownloads();
        ASSERT_TRUE(tarntest::waitFor(done, checkBoundMs())) << server.requests.join("\n").toStdString();
        // Whatever would still follow has its chance.
        QTest::qWait(100);
    }

    // Hidden files count too, so that a partial download under a hidden name would be seen.
    QStringList downloaded() const { return QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir applData;
    QTemporaryDir downloads;
    ScriptedHttpServer server;
    RecordingVersionCheckUi ui;
    // The check keeps working with the address given to makeCheck(), so the launcher belongs to
    // the fixture and outlives the check that a test holds.
    RecordingLauncher launcher;
};

TEST_F(OnlineVersionCheckTest, NewerVersionIsDownloadedWholeCheckedAndStarted)
{
    auto check = makeCheck();
    // Whatever replaces the downloaded installer during its check is not what is started.
    launcher.duringVerify = [&] {
        // The write goes to the download folder while the launcher is looking at the copy in the
        // application's folder. A start from the download folder would run the replaced script.
        QFile replaced(downloads.path() + "/" + installer);
        ASSERT_TRUE(replaced.open(QIODevice::WriteOnly));
        replaced.write("#!/bin/sh\necho replaced\n");
    };
    runCheck(*check, [&] { return ui.ended > 0; });

    // The list is compared as a whole: order, number and the absence of further requests all
    // count.
    EXPECT_EQ(server.requests, QStringList({"/klx/test_download.txt", packagePath, packageSignaturePath,
                                            "/klx/Tarn/" + installer, "/klx/Tarn/" + installer + ".sig"}));
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_EQ(ui.questions.first(), "New Tarn software version available.|The new Tarn software version, '1.3.0', has "
                                    "been downloaded.\n\nStart the new version installer, '" + installer + "'?");
    // One private copy of the installer and its signature is checked and started.
    ASSERT_EQ(launcher.verified.size(), 1);
    // The launcher notes a check as "installer|signature", and a question is likewise noted as
    // title and text with a bar between.
    const QStringList checked = launcher.verified.first().split("|");
    const QFileInfo copy(checked.value(0));
    EXPECT_EQ(copy.fileName(), installer);
    // Installer and signature lie in the same private folder.
    EXPECT_EQ(copy.absolutePath(), QFileInfo(checked.value(1)).absolutePath());
    EXPECT_EQ(QFileInfo(checked.value(1)).fileName(), installer + ".sig");
    EXPECT_TRUE(copy.absolutePath().startsWith(applData.path() + "/installer-")) << copy.absolutePath().toStdString();
    // The mask picks out the group's and others' rights, and none may be left: the folder is for
    // its owner alone.
    EXPECT_EQ(QFile::permissions(copy.absolutePath()) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup
                                                         | QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther),
              QFileDevice::Permissions());
    // What is started is the very path that was checked, and the content is what the server sent,
    // not what was written during the check.
    EXPECT_EQ(launcher.started, QStringList{copy.filePath()});
    EXPECT_EQ(launcher.startedContent, installerBytes);
    EXPECT_TRUE(check->installerStarted);
    EXPECT_EQ(ui.ended, 1);

    // The package was unpacked and the version file read.
    EXPECT_EQ(check->newToolVersion, "1.3.0");
    EXPECT_EQ(check->installerFile, installer);
    // The image's version comes from the first line of the unpacked version file.
    EXPECT_EQ(check->binVersion, "KL-1.6.5");
    EXPECT_EQ(ui.info.newToolVersion, "1.3.0");
    EXPECT_EQ(ui.aboutBinVersion, "KL-1.6.5");
    EXPECT_TRUE(QFile::exists(applData.path() + "/KL.bin"));
    // A check that the user did not ask for shows no version window, even when it finds something.
    EXPECT_EQ(ui.aboutShown, 0);
}

// One way for the installer's download to fail: the script replaces an answer of the default
// release, and the logged text tells when the chain has stopped.
struct InstallerFailure
{
    const char *name;
    std::function<void(ScriptedHttpServer &)> script;
    const char *logged;
};

void PrintTo(const InstallerFailure &f, std::ostream *out)
{
    *out << f.name;
}

class InstallerFailureTest : public OnlineVersionCheckTest, public ::testing::WithParamInterface<InstallerFailure>
{
};

TEST_P(InstallerFailureTest, LeavesNoFileAndStartsNothing)
{
    // The script runs after SetUp() and before the check starts, so its answer takes the place of
    // the good one.
    GetParam().script(server);
    tarntest::LogCapture log;
    auto check = makeCheck();
    // A failed download asks nothing and ends nothing, so the critical log line is the event to
    // wait for.
    runCheck(*check, [&] { return log.contains(QtCriticalMsg, GetParam().logged); });

    // In "SignatureMissing" the installer itself arrived whole, and it must be gone all the same.
    EXPECT_TRUE(downloaded().isEmpty()) << downloaded().join(", ").toStdString();
    EXPECT_TRUE(ui.questions.isEmpty());
    // Without both files there is nothing to check: the launcher is not even asked.
    EXPECT_TRUE(launcher.verified.isEmpty());
    EXPECT_TRUE(launcher.started.isEmpty());
    EXPECT_FALSE(check->installerStarted);
    EXPECT_EQ(ui.ended, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Installers, InstallerFailureTest,
    ::testing::Values(
        InstallerFailure{"NotFound", [](ScriptedHttpServer &s) { s.answer("/klx/Tarn/" + installer, ScriptedHttpServer::status(404, "Not Found")); },
                         "Error download installer: Tarn_1.3.0.run"},
        InstallerFailure{"CutOff",
                         [](ScriptedHttpServer &s) {
                             // 100 bytes are sent where 5018 are announced.
                             s.answer("/klx/Tarn/" + installer, ScriptedHttpServer::cutOff(installerBytes.left(100), installerBytes.size()));
                         },
                         "Error download installer: Tarn_1.3.0.run"},
        InstallerFailure{"WrongLength",
                         [](ScriptedHttpServer &s) {
                             // The chunked body ends properly after 5 bytes while Content-Length
                             // says 10. HTTP lets the chunks decide, so the transfer looks
                             // complete and only a comparison with the announced length shows the
                             // difference.
                             s.answer("/klx/Tarn/" + installer,
                                      {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\nTransfer-Encoding: chunked\r\nConnection: "
                                       "close\r\n\r\n5\r\nhello\r\n0\r\n\r\n"});
                         },
                         "Error download installer: Tarn_1.3.0.run"},
        InstallerFailure{"Silent", [](ScriptedHttpServer &s) { s.answer("/klx/Tarn/" + installer, ScriptedHttpServer::silent()); },
                         "Error download installer: Tarn_1.3.0.run"},
        InstallerFailure{"RedirectToAnotherHost",
                         [](ScriptedHttpServer &s) {
                             // The server listens at loopbackAddress(1), so this address counts as
                             // a different host.
                             s.answer("/klx/Tarn/" + installer, ScriptedHttpServer::redirect("http://" + loopbackAddress(9) + "/x.run"));
                         },
                         "Error download installer: Tarn_1.3.0.run"},
        InstallerFailure{"SignatureMissing",
                         [](ScriptedHttpServer &s) { s.answer("/klx/Tarn/" + installer + ".sig", ScriptedHttpServer::status(404, "Not Found")); },
                         "Error download installer: Tarn_1.3.0.run.sig"}),
    [](const ::testing::TestParamInfo<InstallerFailure> &info) { return std::string(info.param.name); });

// One way for the offer to end without a running installer: the first three settings are the
// answers given to the chain, the last two what is expected of it.
struct Refusal
{
    const char *name;
    bool answer;
    bool verifies;
    bool starts;
    int verified; // checks made
    bool ends;    // the program ends for the installer
};

void PrintTo(const Refusal &r, std::ostream *out)
{
    *out << r.name;
}

class InstallerRefusalTest : public OnlineVersionCheckTest, public ::testing::WithParamInterface<Refusal>
{
};

TEST_P(InstallerRefusalTest, ProgramGoesOnRunningUnlessTheInstallerWasToStart)
{
    ui.answer = GetParam().answer;
    launcher.verifies = GetParam().verifies;
    launcher.starts = GetParam().starts;
    auto check = makeCheck();
    // The question is the last step that all the cases share. What follows it has the pause in
    // runCheck() to happen.
    runCheck(*check, [&] { return ui.questions.size() == 1; });

    // The user is asked first and the signature checked only after a yes, hence 0 checks for
    // "UserSaysNo".
    EXPECT_EQ(launcher.verified.size(), GetParam().verified);
    // In "StartFails" this flag is true although nothing was started: it tells that the program is
    // leaving for the installer, not that the installer runs.
    EXPECT_EQ(check->installerStarted, GetParam().ends);
    EXPECT_EQ(ui.ended, GetParam().ends ? 1 : 0);
    // A copy that is not started is not kept.
    if (!GetParam().ends) {
        // The private folder must go with the refusal, or each declined offer would leave another
        // copy behind.
        EXPECT_TRUE(QDir(applData.path()).entryList({"installer-*"}, QDir::Dirs).isEmpty());
    }
    // The installer stays in the download folder, as a declined one does.
    EXPECT_EQ(downloaded(), QStringList({installer, installer + ".sig"}));
}

INSTANTIATE_TEST_SUITE_P(Answers, InstallerRefusalTest,
                         ::testing::Values(Refusal{"UserSaysNo", false, true, true, 0, false},
                                           Refusal{"SignatureNotValid", true, false, true, 1, false},
                                           // The user agreed to leave for the installer.
                                           Refusal{"StartFails", true, true, false, 1, true}),
                         [](const ::testing::TestParamInfo<Refusal> &info) { return std::string(info.param.name); });

// A running version and a tool line that together must not lead to an installer download.
struct Offer
{
    const char *name;
    const char *running;
    const char *toolLine;
};

void PrintTo(const Offer &o, std::ostream *out)
{
    *out << o.name;
}

class NoInstallerTest : public OnlineVersionCheckTest, public ::testing::WithParamInterface<Offer>
{
};

TEST_P(NoInstallerTest, IsFetched)
{
    // This replaces the release of SetUp() with a signed one, so a refusal here comes from the
    // tool line and not from the signature.
    serveRelease(GetParam().toolLine);
    auto check = makeCheck();
    check->runningVersion = GetParam().running;
    // Reading the version file is the last thing that happens when there is nothing to offer.
    runCheck(*check, [&] { return ui.versionInfoReads > 0; });
    // The chain stops after the release's signature, with no request below "/klx/Tarn/".
    EXPECT_EQ(server.requests, QStringList({"/klx/test_download.txt", packagePath, packageSignaturePath}));
    EXPECT_TRUE(launcher.started.isEmpty());
    EXPECT_TRUE(downloaded().isEmpty());
}

// "OlderVersion" needs the parts compared as numbers: 9 is less than 20, though as text "9" sorts
// after "20". The last three cases name versions above the running one, so only the form of the
// version or of the file name can stop them.
INSTANTIATE_TEST_SUITE_P(
    Versions, NoInstallerTest,
    ::testing::Values(Offer{"SameVersion", "1.2.20.2", "Tarn_1.2.20.2.run:v=1.2.20.2"},
                      Offer{"OlderVersion", "1.2.20.2", "Tarn_1.2.9.run:v=1.2.9"},
                      // As one joined number 1.2.100 would look newer than 1.3.0.
                      Offer{"LongPartIsNotNewer", "1.3.0", "Tarn_1.2.100.run:v=1.2.100"},
                      Offer{"NoToolLine", "1.2.20.2", "nothing for the tool"},
                      Offer{"VersionNotDotted", "1.2.20.2", "Tarn_x.run:v=2.0-beta"},
                      Offer{"InstallerNameWithPath", "1.2.20.2", "../Tarn_1.3.0.run:v=1.3.0"},
                      Offer{"InstallerNameOnlyDots", "1.2.20.2", "..:Tarn=1.3.0"}),
    [](const ::testing::TestParamInfo<Offer> &info) { return std::string(info.param.name); });

TEST_F(OnlineVersionCheckTest, ManualCheckWithoutServerShowsNoConnection)
{
    // The probe file decides whether there is a connection; a 404 for it counts as none.
    server.answer("/klx/test_download.txt", ScriptedHttpServer::status(404, "Not Found"));
    auto check = makeCheck();
    check->startManualCheck();
    ASSERT_TRUE(tarntest::waitFor([&] { return ui.aboutShown > 0; }, checkBoundMs()));
    EXPECT_EQ(ui.aboutToolName, "No internet connection!");
    EXPECT_EQ(ui.aboutProgVersion, "not available!");
    EXPECT_EQ(ui.aboutBinVersion, "not available!");
    // The flag is taken back once the result is shown, so a later check does not pass for one the
    // user asked for.
    EXPECT_FALSE(check->manualVersionCheck);
}

TEST_F(OnlineVersionCheckTest, StartUpCheckWithoutServerShowsNothing)
{
    server.answer("/klx/test_download.txt", ScriptedHttpServer::status(404, "Not Found"));
    auto check = makeCheck();
    tarntest::LogCapture log;
    // Nothing is shown in this case, so the log is the sole sign that the chain has ended.
    runCheck(*check, [&] { return log.contains("slDownloadFailed"); });
    EXPECT_EQ(ui.aboutShown, 0);
    // After a failed probe nothing else is asked for, the package included.
    EXPECT_EQ(server.requests, QStringList{"/klx/test_download.txt"});
}

TEST_F(OnlineVersionCheckTest, ManualCheckShowsTheVersionsFound)
{
    // The release offers a newer installer, so a question comes up; the answer no keeps the
    // launcher out of this test.
    ui.answer = false;
    auto check = makeCheck();
    check->startManualCheck();
    ASSERT_TRUE(tarntest::waitFor([&] { return ui.aboutShown > 0; }, checkBoundMs()));
    EXPECT_EQ(ui.aboutToolName, "Checked software versions");
    // The suffix marks a version newer than the running 1.2.20.2.
    EXPECT_EQ(ui.aboutProgVersion, "1.3.0 (new version)");
    EXPECT_EQ(ui.aboutBinVersion, "KL-1.6.5");
    EXPECT_FALSE(check->manualVersionCheck);
}

TEST_F(OnlineVersionCheckTest, GivenUrlServesEverythingWithoutPackage)
{
    // With a URL given, all paths lie directly below it, and the version file is signed by itself
    // because there is no package around it.
    const QString base = "/custom/files";
    server.answer(base + "/test_download.txt", ScriptedHttpServer::ok("probe"));
    const QByteArray versionBytes = versionFile(installer + ":v=1.3.0");
    server.answer(base + "/VersionInfo.txt", ScriptedHttpServer::ok(versionBytes));
    server.answer(base + "/VersionInfo.txt.sig", ScriptedHttpServer::ok(publisher().sign(versionBytes)));
    // The image is served without a signature, and the list of requests below shows that none is
    // asked for.
    server.answer(base + "/KL.bin", ScriptedHttpServer::ok(image));
    server.answer(base + "/Tarn/" + installer, ScriptedHttpServer::ok(installerBytes));
    server.answer(base + "/Tarn/" + installer + ".sig", ScriptedHttpServer::ok(signatureBytes));

    CommandLineOptions options;
    // The slash at the end must not be doubled in the requests; another test gives its URL without
    // one.
    options.swDnldUrl = server.url(base + "/");
    options.swDnldUrlGiven = true;
    auto check = makeCheck(options);
    runCheck(*check, [&] { return ui.ended > 0; });

    QStringList requests = server.requests;
    requests.sort(); // the version file and the image are fetched side by side
    // Capital letters sort before small ones, which puts the probe last although it is fetched
    // first.
    EXPECT_EQ(requests, QStringList({base + "/KL.bin", base + "/Tarn/" + installer, base + "/Tarn/" + installer + ".sig",
                                     base + "/VersionInfo.txt", base + "/VersionInfo.txt.sig", base + "/test_download.txt"}));
    EXPECT_EQ(launcher.startedContent, installerBytes);
    // No package is fetched, so none may be lying in the application's folder either.
    EXPECT_FALSE(QFile::exists(applData.path() + "/klpack.fw"));
}

TEST_F(OnlineVersionCheckTest, MalformedPackageKeepsTheEarlierVersionFile)
{
    // The entry promises 255 bytes and has one. The size 12 is given because of the zeros inside.
    const QByteArray malformed("KL.bin\0\xFF\0\0\0x", 12);
    server.answer(packagePath, ScriptedHttpServer::ok(malformed));
    // The malformed package is validly signed, so it passes the signature check and fails in the
    // unpacking, which is the step meant here.
    server.answer(packageSignaturePath, ScriptedHttpServer::ok(publisher().sign(malformed)));
    // The earlier version file came alone, with its signature.
    const QByteArray earlierBytes = versionFile("Tarn_1.2.20.2.run:v=1.2.20.2");
    for (const auto &[name, bytes] : {std::pair{"/VersionInfo.txt", earlierBytes},
                                      std::pair{"/VersionInfo.txt.sig", publisher().sign(earlierBytes)}}) {
        // Both files go where a release is kept. The signature is needed because a version file is
        // not believed without one.
        QFile earlier(applData.path() + name);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write(bytes);
    }

    auto check = makeCheck();
    runCheck(*check, [&] { return ui.versionInfoReads > 0; });
    // The version is the earlier file's, and since it equals the running one no installer follows.
    EXPECT_EQ(check->newToolVersion, "1.2.20.2");
    EXPECT_FALSE(QFile::exists(applData.path() + "/KL.bin"));
    EXPECT_TRUE(launcher.started.isEmpty());
}

// A release whose package (or version file, with "-sw_dnld_url") has no valid signature of
// the publisher: nothing of it is unpacked or read, so a version file that offers an older,
// validly signed installer as newer is not believed.
struct UnsignedRelease
{
    const char *name;
    bool alone; // the version file alone, from the given URL
    // The function gets the released bytes, so that a case can sign them with a wrong key or
    // ignore them and sign others.
    std::function<QByteArray(const QByteArray &released)> signature; // null: none served
};

void PrintTo(const UnsignedRelease &r, std::ostream *out)
{
    *out << r.name;
}

class UnsignedReleaseTest : public OnlineVersionCheckTest, public ::testing::WithParamInterface<UnsignedRelease>
{
};

TEST_P(UnsignedReleaseTest, IsNeitherUnpackedNorBelieved)
{
    // The older installer, validly signed, presented as version 9.9.9.
    const QString older = QStringLiteral("Tarn_1.1.0.run");
    // The file name says 1.1.0 and the version 9.9.9; if the line were believed, it would beat the
    // running version.
    const QString toolLine = older + ":TarnVersion=9.9.9";
    // The older installer can really be fetched, so if the chain went on, it would show in the
    // requests and in the question instead of ending in a 404.
    server.answer("/klx/Tarn/" + older, ScriptedHttpServer::ok(installerBytes));
    server.answer("/klx/Tarn/" + older + ".sig", ScriptedHttpServer::ok(signatureBytes));
    CommandLineOptions options;
    QString signedPath = packageSignaturePath;
    QByteArray released = package(toolLine);
    if (GetParam().alone) {
        released = versionFile(toolLine);
        server.answer("/klx/VersionInfo.txt", ScriptedHttpServer::ok(released));
        server.answer("/klx/KL.bin", ScriptedHttpServer::ok(image));
        // No slash at the end here; the paths must come out the same as with one.
        options.swDnldUrl = server.url("/klx");
        options.swDnldUrlGiven = true;
        signedPath = "/klx/VersionInfo.txt.sig";
    } else {
        server.answer(packagePath, ScriptedHttpServer::ok(released));
    }
    if (GetParam().signature)
        server.answer(signedPath, ScriptedHttpServer::ok(GetParam().signature(released)));
    else
        server.answer(signedPath, ScriptedHttpServer::status(404, "Not Found"));

    tarntest::LogCapture log;
    // A question, if one came, would be answered with yes, so that a wrong offer would go as far
    // as it can.
    ui.answer = true;
    auto check = makeCheck(options);
    check->startManualCheck();
    ASSERT_TRUE(tarntest::waitFor([&] { return ui.aboutShown > 0; }, checkBoundMs()));
    // The version window is shown before the expectations about absence; the pause gives a late
    // installer request time to appear.
    QTest::qWait(100);

    // The signature was asked for, so the refusal rests on its answer and not on a step left out.
    EXPECT_TRUE(server.requests.contains(signedPath));
    EXPECT_TRUE(log.contains(QtCriticalMsg, "version file not verified")) << log.lines().join("\n").toStdString();
    EXPECT_EQ(check->newToolVersion, QString());
    EXPECT_EQ(check->binVersion, QString());
    // "not verified!" sets this case apart from the "not available!" shown when there is no
    // connection.
    EXPECT_EQ(ui.aboutBinVersion, "not verified!");
    EXPECT_FALSE(server.requests.contains("/klx/Tarn/" + older));
    EXPECT_TRUE(ui.questions.isEmpty());
    EXPECT_TRUE(launcher.started.isEmpty());
    EXPECT_TRUE(downloaded().isEmpty());
    // The files on disk are checked for the package alone, where refusing means that no entry was
    // unpacked.
    if (!GetParam().alone) {
        EXPECT_TRUE(log.contains(QtCriticalMsg, "firmware package not unpacked"));
        EXPECT_FALSE(QFile::exists(applData.path() + "/VersionInfo.txt"));
        EXPECT_FALSE(QFile::exists(applData.path() + "/KL.bin"));
    }
}

// The stranger's signatures are sound, but their key is not in the keyring. The last case of each
// group uses the publisher's own key over the genuine 1.3.0 release, so only the signed bytes
// differ from those served. Keys are made when a case runs, not when the list is built.
INSTANTIATE_TEST_SUITE_P(
    Signatures, UnsignedReleaseTest,
    ::testing::Values(
        UnsignedRelease{"PackageWithoutSignature", false, nullptr},
        UnsignedRelease{"PackageSignedByAStranger", false,
                        [](const QByteArray &released) { return tarntest::TestSigner::shared("stranger").sign(released); }},
        UnsignedRelease{"PackageWithTheSignatureOfTheGenuineRelease", false,
                        [](const QByteArray &) { return publisher().sign(package(installer + ":TarnVersion=1.3.0")); }},
        UnsignedRelease{"VersionFileWithoutSignature", true, nullptr},
        UnsignedRelease{"VersionFileSignedByAStranger", true,
                        [](const QByteArray &released) { return tarntest::TestSigner::shared("stranger").sign(released); }},
        UnsignedRelease{"VersionFileWithTheSignatureOfTheGenuineRelease", true,
                        [](const QByteArray &) { return publisher().sign(versionFile(installer + ":TarnVersion=1.3.0")); }}),
    [](const ::testing::TestParamInfo<UnsignedRelease> &info) { return std::string(info.param.name); });

// A compressed message served as the package's signature (a few hundred bytes that keep
// gpgv busy for seconds) is refused at once, by its shape, before gpgv would run, and the
// window's timers run all the while. How soon is the machine's: the bounds are the
// program's, the chain's downloads and gpgv's limit, which a check of the signature on
// the window's thread would take.
TEST_F(OnlineVersionCheckTest, AHostileSignatureIsRefusedAtOnceWithTheWindowResponsive)
{
    server.answer(packageSignaturePath, ScriptedHttpServer::ok(tarntest::compressedMessage()));
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    QTimer tick;
    // The timer is due every 10 ms but fires only when the event loop runs. Work that blocks this
    // thread for 3 s would show as a gap of about 3000 ms.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
    });
    tarntest::LogCapture log;
    auto check = makeCheck();
    // The clock has to run before the first tick reads it.
    clock.start();
    tick.start(10);
    check->startDownloads();
    ASSERT_TRUE(tarntest::waitFor([&] { return ui.versionInfoReads > 0; }, checkBoundMs()));
    tick.stop();
    // The measured gap goes into the test report, also when the test passes.
    RecordProperty("longest_gap_ms", static_cast<int>(longestGap));
    // The limit is the longest that gpgv is given, so a gap below it is all that a slow machine
    // has to keep.
    EXPECT_LT(longestGap, GpgvSignatureCheck::gpgvTimeoutMs);
    // The refusal names the packet's type, which shows that the shape was judged and not gpgv's
    // answer.
    EXPECT_TRUE(log.contains(QtCriticalMsg, "is no detached signature: packet of type")) << log.lines().join("\n").toStdString();
    EXPECT_TRUE(log.contains(QtCriticalMsg, "not a signature"));
    EXPECT_FALSE(QFile::exists(applData.path() + "/VersionInfo.txt"));
    // filter() looks for the text anywhere in a request, so the installer and its signature are
    // both covered.
    EXPECT_TRUE(server.requests.filter("/klx/Tarn/").isEmpty());
}

TEST_F(OnlineVersionCheckTest, SecondCheckDoesNotFetchTheInstallerTwice)
{
    ui.answer = false;
    auto check = makeCheck();
    // runCheck() starts the downloads again while this first chain is still under way, so two run
    // side by side.
    check->startDownloads();
    runCheck(*check, [&] { return !ui.questions.isEmpty(); });
    // count() compares whole strings, so the request for the ".sig" file is not counted here.
    EXPECT_EQ(server.requests.count("/klx/Tarn/" + installer), 1);
    EXPECT_EQ(ui.questions.size(), 1);
}

} // namespace
