/*
 * Runs QVlkDownloadFile against scripted HTTP servers on loopback addresses and checks what it
 * signals, logs and leaves on disk. The shared fixture creates a temporary folder and two servers,
 * and its download() helper starts one download, runs it to its end and returns the signal counts.
 * A test scripts the server's answers first, then calls download(), then compares the folder and
 * the requests. The parameterised suites pair a script with the expected bytes or the expected
 * critical log line. Together they fix one rule: a whole answer ends in one ready signal and one
 * file, and an unusable one in one failure with the folder as it was.
 */
#include "update/qvlkdownloadfile.h"

#include "frame/tarnconfig.h"
#include "tests/support/logcapture.h"
#include "tests/support/networkisolation.h"
#include "tests/support/plantedname.h"
#include "tests/update/scriptedhttpserver.h"
#include "tests/update/updatetestsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>

namespace {

const QByteArray content = "firmware package contents\n";

// Signals are counted rather than flagged, so a download that reports twice, or both ready and
// failed, shows up in the comparison.
struct Outcome
{
    int ready = 0;
    int failed = 0;
    bool released = false; // the object deleted itself
};

// GoogleTest builds a new fixture for each test, so folder contents, scripted answers and recorded
// requests never carry over from one test to the next.
class DownloadTest : public NetworkIsolatedTest
{
protected:
    void SetUp() override
    {
        NetworkIsolatedTest::SetUp();
        // Set before any download exists, so that timeouts given in production-sized milliseconds
        // run out quickly in the tests.
        TarnConfig::setTimerScale(tarntest::downloadTimerScale);
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(server.listen(loopbackAddress(1)));
        ASSERT_TRUE(otherHost.listen(loopbackAddress(2)));
    }
    // The timer scale is set through a static call and would outlive the fixture, so it is reset
    // for the tests that follow in the same process.
    void TearDown() override { TarnConfig::resetOverrides(); }

    // Blocks until the download object has deleted itself or the wait runs out. An empty saveDir
    // means the fixture's folder, and configure runs last before the start so that it can override
    // the values set here, baseUrl included.
    Outcome download(const QString &fileName, const QString &saveAs = QString(),
                     const std::function<void(QVlkDownloadFile *)> &configure = nullptr, const QString &saveDir = QString())
    {
        auto *download = new QVlkDownloadFile(saveDir.isEmpty() ? folder.path() : saveDir);
        // The object deletes itself, so this guarded pointer is the way to notice its end. The raw
        // pointer must not be used after the wait.
        QPointer<QVlkDownloadFile> alive(download);
        download->baseUrl = server.url(QStringLiteral("/klx"));
        download->fileName = fileName;
        download->saveAs = saveAs;
        if (configure)
            configure(download);
        // Read after configure, so a changed deadline also sets the wait, and before the start,
        // while the object surely exists. A deadlineMs of 20000 scales to 1000, as the expected
        // log text of the slow server case shows, so the wait lasts at most 2000 ms.
        const int deadlineMs = TarnConfig::scaledMs(download->deadlineMs);
        // A signal emitted inside this call would come before the spies exist and go uncounted.
        // Cases that expect one failure therefore also require that an immediate failure, such as
        // a URL that is not HTTP, is reported later from the event loop.
        download->startDownload();
        // Connected after the start, as every creator does.
        QSignalSpy ready(download, &QVlkDownloadFile::downloadReady);
        QSignalSpy failed(download, &QVlkDownloadFile::downloadFailed);
        // The download ends by its deadline at the latest (twice that is room for its end).
        tarntest::waitFor([&] { return alive.isNull(); }, 2 * deadlineMs);
        // The spies keep their counts after the sender is destroyed. If the wait ran out instead,
        // released is false.
        return {ready.count(), failed.count(), alive.isNull()};
    }

    QStringList savedFiles() const
    {
        // Hidden and System entries are included so that a leftover temporary file with a leading
        // dot or a broken link also makes a comparison fail. The list is sorted by name, which the
        // expected lists rely on.
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    QByteArray saved(const QString &name) const
    {
        QFile file(folder.path() + QLatin1Char('/') + name);
        // The marker keeps a missing file apart from an empty one. With an empty result here, the
        // EmptyBody case would match even if nothing had been saved.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir folder;
    ScriptedHttpServer server;
    // Listens on a second loopback address, so a redirect to it counts as a change of host.
    ScriptedHttpServer otherHost;
};

TEST_F(DownloadTest, CompleteAnswerIsSavedUnderItsNameOrSaveAs)
{
    server.answer("/klx/VersionInfo.txt", ScriptedHttpServer::ok(content));

    const Outcome plain = download("VersionInfo.txt");
    EXPECT_EQ(plain.ready, 1);
    EXPECT_EQ(plain.failed, 0);
    EXPECT_TRUE(plain.released);
    EXPECT_EQ(saved("VersionInfo.txt"), content);

    const Outcome renamed = download("VersionInfo.txt", "4G_VersionInfo.txt");
    EXPECT_EQ(renamed.ready, 1);
    EXPECT_EQ(saved("4G_VersionInfo.txt"), content);
    EXPECT_EQ(savedFiles(), QStringList({"4G_VersionInfo.txt", "VersionInfo.txt"}));
    // The second download asks for the same path again: saveAs changes the name on disk, not the
    // name requested.
    EXPECT_EQ(server.requests, QStringList({"/klx/VersionInfo.txt", "/klx/VersionInfo.txt"}));
}

TEST_F(DownloadTest, QueryInTheFileNameGoesToTheServer)
{
    // The scripted path includes the query, so the answer is found only if the question mark and
    // what follows reach the server as a query.
    server.answer("/klx/archive.php?rootpath=KL-1.6.x", ScriptedHttpServer::ok(content));
    EXPECT_EQ(download("archive.php?rootpath=KL-1.6.x", "klpack.fw").ready, 1);
    EXPECT_EQ(saved("klpack.fw"), content);
}

class PlantedNameDownloadTest : public DownloadTest, public ::testing::WithParamInterface<PlantedName>
{
};

// A link or a second name of another file at the download's path is replaced by the
// downloaded file; the other file keeps its bytes.
TEST_P(PlantedNameDownloadTest, TheDownloadReplacesItAndLeavesItsTargetAlone)
{
    const PlantedTarget target;
    // Asserted, because without the planted name the rest would pass as an ordinary download and
    // prove nothing.
    ASSERT_TRUE(target.plantAt(GetParam(), folder.path() + "/klpack.fw"));
    server.answer("/klx/klpack.fw", ScriptedHttpServer::ok(content));

    EXPECT_EQ(download("klpack.fw").ready, 1);

    EXPECT_TRUE(target.untouched());
    // Needed besides the content check, since saved() follows a link and would read the right
    // bytes through it too.
    EXPECT_FALSE(QFileInfo(folder.path() + "/klpack.fw").isSymLink());
    EXPECT_EQ(saved("klpack.fw"), content);
    EXPECT_EQ(savedFiles(), QStringList{"klpack.fw"});
}

INSTANTIATE_TEST_SUITE_P(Planted, PlantedNameDownloadTest, ::testing::ValuesIn(plantedNames()), plantedNameOf);

// The name becomes part of the test's name, so it must be unique in the suite and hold only
// letters, digits and underscores.
struct GoodAnswer
{
    const char *name;
    // Parameters are created before any fixture, so the answers are set up by a function that
    // receives the running servers later.
    std::function<void(ScriptedHttpServer &server, ScriptedHttpServer &other)> script;
    QByteArray expected;
};

// GoogleTest finds this overload by argument type and prints the name instead of the raw bytes of
// the struct.
void PrintTo(const GoodAnswer &answer, std::ostream *out)
{
    *out << answer.name;
}

class GoodAnswerTest : public DownloadTest, public ::testing::WithParamInterface<GoodAnswer>
{
};

TEST_P(GoodAnswerTest, IsSavedWhole)
{
    GetParam().script(server, otherHost);
    const Outcome outcome = download("file.bin");
    EXPECT_EQ(outcome.ready, 1);
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_EQ(saved("file.bin"), GetParam().expected);
    EXPECT_EQ(savedFiles(), QStringList{"file.bin"});
}

INSTANTIATE_TEST_SUITE_P(
    Answers, GoodAnswerTest,
    ::testing::Values(
        GoodAnswer{"EmptyBody",
                   [](ScriptedHttpServer &s, ScriptedHttpServer &) { s.answer("/klx/file.bin", ScriptedHttpServer::ok("")); },
                   ""},
        GoodAnswer{"RedirectOnTheSameHost",
                   [](ScriptedHttpServer &s, ScriptedHttpServer &) {
                       // The target is given without a host, so it has to be resolved against the
                       // URL that was requested. The file keeps the requested name, not one taken
                       // from the target.
                       s.answer("/klx/file.bin", ScriptedHttpServer::redirect("/klx/moved/file.bin"));
                       s.answer("/klx/moved/file.bin", ScriptedHttpServer::ok(content));
                   },
                   content}),
    [](const ::testing::TestParamInfo<GoodAnswer> &info) { return std::string(info.param.name); });

struct BadAnswer
{
    const char *name;
    std::function<void(ScriptedHttpServer &server, ScriptedHttpServer &other)> script;
    // May be empty, in which case download() skips it and the object keeps its defaults.
    std::function<void(QVlkDownloadFile *)> configure;
    const char *logged; // part of the critical line
};

void PrintTo(const BadAnswer &answer, std::ostream *out)
{
    *out << answer.name;
}

class BadAnswerTest : public DownloadTest, public ::testing::WithParamInterface<BadAnswer>
{
};

TEST_P(BadAnswerTest, FailsOnceAndLeavesNoFile)
{
    GetParam().script(server, otherHost);
    // Created before the download so that lines logged during the start are captured as well.
    tarntest::LogCapture log;
    const Outcome outcome = download("file.bin", QString(), GetParam().configure);
    EXPECT_EQ(outcome.ready, 0);
    EXPECT_EQ(outcome.failed, 1);
    EXPECT_TRUE(outcome.released);
    EXPECT_TRUE(savedFiles().isEmpty()) << savedFiles().join(", ").toStdString();
    EXPECT_TRUE(log.contains(QtCriticalMsg, GetParam().logged)) << log.lines().join("\n").toStdString();
    // Failing is not enough for a redirect to another host: the request must not be sent there at
    // all.
    EXPECT_TRUE(otherHost.requests.isEmpty());
}

// Runs the same bad answers over an existing file, so the old bytes may not be truncated or
// replaced before the new content is known to be whole.
TEST_P(BadAnswerTest, LeavesAnExistingFileAsItWas)
{
    GetParam().script(server, otherHost);
    QFile existing(folder.path() + "/file.bin");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("the earlier download");
    existing.close();

    EXPECT_EQ(download("file.bin", QString(), GetParam().configure).failed, 1);
    EXPECT_EQ(saved("file.bin"), "the earlier download");
    EXPECT_EQ(savedFiles(), QStringList{"file.bin"});
}

INSTANTIATE_TEST_SUITE_P(
    Answers, BadAnswerTest,
    ::testing::Values(
        BadAnswer{"NotFound", [](ScriptedHttpServer &, ScriptedHttpServer &) {}, nullptr, "ContentNotFoundError"},
        BadAnswer{"NoContent",
                  [](ScriptedHttpServer &s, ScriptedHttpServer &) {
                      // A 204 is a success status and raises no network error, so this fails only
                      // because the status is compared with 200.
                      s.answer("/klx/file.bin", {"HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n"});
                  },
                  nullptr, "status 204 instead of 200"},
        BadAnswer{"CutOffBody",
                  [](ScriptedHttpServer &s, ScriptedHttpServer &) {
                      s.answer("/klx/file.bin", ScriptedHttpServer::cutOff(content, 1000));
                  },
                  nullptr, "RemoteHostClosedError"},
        // Without a length the close looks the same whether the body is whole or cut off.
        BadAnswer{"EndedByCloseWithoutLength",
                  [](ScriptedHttpServer &s, ScriptedHttpServer &) {
                      s.answer("/klx/file.bin", {"HTTP/1.0 200 OK\r\n\r\nuntil the end"});
                  },
                  nullptr, "no Content-Length and not chunked"},
        BadAnswer{"HttpOneOneEndedByCloseWithoutLength",
                  [](ScriptedHttpServer &s, ScriptedHttpServer &) {
                      s.answer("/klx/file.bin", {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nhalf of the fi"});
                  },
                  nullptr, "no Content-Length and not chunked"},
        // When the close comes with the last bytes, the reply may end a cut-off chunked body as
        // if it were whole: without a length to check, a whole one is no better evidence.
        BadAnswer{"ChunkedCutOffBeforeItsLastChunk",
                  [](ScriptedHttpServer &s, ScriptedHttpServer &) {
                      // The second chunk announces 6 bytes and sends 4, and the closing zero chunk
                      // never comes.
                      s.answer("/klx/file.bin", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                                                 "5\r\nhello\r\n6\r\n wor"});
                  },
                  nullptr, "chunked without Content-Length"},
        BadAnswer{"ChunkedWholeWithoutLength",
                  [](ScriptedHttpServer &s, ScriptedHttpServer &) {
                      s.answer("/klx/file.bin", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                                                 "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"});
                  },
                  nullptr, "chunked without Content-Length"},
        BadAnswer{"BodyLongerThanAnnounced",
                  [](ScriptedHttpServer &s, ScriptedHttpServer &) {
                      // The chunks deliver the 5 bytes of hello against an announced 3. Chunked
                      // framing is what lets the extra bytes arrive, since a body framed by its
                      // length would end after 3.
                      s.answer("/klx/file.bin", {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n"
                                                 "Connection: close\r\n\r\n5\r\nhello\r\n0\r\n\r\n"});
                  },
                  nullptr, "5 bytes received of 3 announced"},
        BadAnswer{"NegativeLength",
                  [](ScriptedHttpServer &s, ScriptedHttpServer &) {
                      // Parses as a number, so the sign has to be checked separately.
                      s.answer("/klx/file.bin", {"HTTP/1.1 200 OK\r\nContent-Length: -5\r\nConnection: close\r\n\r\nhello"});
                  },
                  nullptr, "unusable Content-Length"},
        BadAnswer{"LengthNotANumber",
                  [](ScriptedHttpServer &s, ScriptedHttpServer &) {
                      // The body really has 5 bytes, so a parser that stops at the first non-digit
                      // would accept this answer.
                      s.answer("/klx/file.bin", {"HTTP/1.1 200 OK\r\nContent-Length: 5x\r\nConnection: close\r\n\r\nhello"});
                  },
                  nullptr, "unusable Content-Length"},
        BadAnswer{"RedirectToAnotherHost",
                  [](ScriptedHttpServer &s, ScriptedHttpServer &other) {
                      // The other host would serve a good file, so following the redirect would
                      // turn this case into a success.
                      other.answer("/klx/file.bin", ScriptedHttpServer::ok(content));
                      s.answer("/klx/file.bin", ScriptedHttpServer::redirect(other.url("/klx/file.bin")));
                  },
                  nullptr, "InsecureRedirectError"},
        BadAnswer{"RedirectToAnotherScheme",
                  [](ScriptedHttpServer &s, ScriptedHttpServer &) {
                      // Host, port and path stay the same, which leaves the scheme as the one
                      // difference that can cause the refusal.
                      s.answer("/klx/file.bin",
                               ScriptedHttpServer::redirect(s.url("/klx/file.bin").replace("http://", "https://")));
                  },
                  nullptr, "InsecureRedirectError"},
        BadAnswer{"EndlessRedirects",
                  [](ScriptedHttpServer &s, ScriptedHttpServer &) {
                      // Points back to itself, and the scripted answer serves repeated requests,
                      // so only the limit on redirects ends the download.
                      s.answer("/klx/file.bin", ScriptedHttpServer::redirect("/klx/file.bin"));
                  },
                  nullptr, "TooManyRedirectsError"},
        BadAnswer{"SilentServer",
                  [](ScriptedHttpServer &s, ScriptedHttpServer &) { s.answer("/klx/file.bin", ScriptedHttpServer::silent()); },
                  nullptr, "no data for 1500 ms"},
        BadAnswer{"SlowServerPastTheDeadline",
                  [](ScriptedHttpServer &s, ScriptedHttpServer &) {
                      ScriptedHttpServer::Answer slow = ScriptedHttpServer::ok(QByteArray(200, 'x'));
                      slow.dribbleMs = 20;
                      s.answer("/klx/file.bin", slow);
                  },
                  [](QVlkDownloadFile *d) {
                      // Scaled like the deadline, this is 5000 ms against 1000 ms, so the idle
                      // timeout cannot fire first and hide the deadline being tested.
                      d->idleTimeoutMs = 100000;
                      d->deadlineMs = 20000;
                  },
                  "not complete within 1000 ms"},
        BadAnswer{"LargerThanAllowed",
                  [](ScriptedHttpServer &s, ScriptedHttpServer &) {
                      s.answer("/klx/file.bin", ScriptedHttpServer::ok(QByteArray(4096, 'x')));
                  },
                  [](QVlkDownloadFile *d) { d->maxBytes = 1000; }, "more than 1000"},
        BadAnswer{"NotAnHttpUrl", [](ScriptedHttpServer &, ScriptedHttpServer &) {},
                  [](QVlkDownloadFile *d) { d->baseUrl = "ftp://127.0.0.1/klx"; }, "not an HTTP URL"}),
    [](const ::testing::TestParamInfo<BadAnswer> &info) { return std::string(info.param.name); });

TEST_F(DownloadTest, MissingTargetFolderFailsWithoutAFile)
{
    // The server has a good answer ready, so the failure can come only from the missing folder.
    server.answer("/klx/file.bin", ScriptedHttpServer::ok(content));
    tarntest::LogCapture log;
    const Outcome outcome = download("file.bin", QString(), nullptr, folder.path() + "/missing");
    EXPECT_EQ(outcome.failed, 1);
    EXPECT_EQ(outcome.ready, 0);
    EXPECT_TRUE(log.contains(QtCriticalMsg, "Error! could not open: " + folder.path() + "/missing/file.bin"));
    // The downloader must not create the folder on its own.
    EXPECT_FALSE(QFileInfo::exists(folder.path() + "/missing"));
}

} // namespace
