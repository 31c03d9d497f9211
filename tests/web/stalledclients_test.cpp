// Clients on the same machine that hold the server's connections: ones that fetch a large
// file of the web application and never read it, and ones that trickle their request
// bodies, as many as the server takes. Neither may cost the process its memory, lock a
// new client out, or push out a real upload that pauses.
#include "frame/tarnconfig.h"
#include "tests/platform/http/rawclients.h"
#include "tests/support/residentmemory.h"
#include "tests/web/webtestsupport.h"

#include <QTest>

namespace webtest {
namespace {

using httptest::RawClients;
using httptest::waitUntil;
using tarntest::residentBytes;

// The server's cap on connections open at once.
constexpr int kCap = 256;

class StalledClientsTest : public WebServerTest
{
protected:
    void SetUp() override
    {
        WebServerTest::SetUp();
        writeFile("app/index.html", "<html>app</html>\n");
        enter({"waiting", "WaitSelectKLN", false});
    }

    // A new client on a connection of its own: the answer to GET target, or none within ms.
    HttpAnswer fetchAsNewClient(const QByteArray &target, int ms)
    {
        httptest::Client newest(server->port());
        if (!newest.connected())
            return HttpAnswer();
        newest.send("GET " + target + " HTTP/1.1\r\nHost: " + ownHost() + "\r\n\r\n");
        return newest.waitAnswers(1, ms) ? newest.answer(0) : HttpAnswer();
    }
};

TEST_F(StalledClientsTest, ReadersThatNeverReadALargeFileHoldNeitherMemoryNorTheServer)
{
    // A send deadline long enough to see them all stalled at once.
    TarnConfig::setTimerScale(0.1);
    const int deadlineMs = TarnConfig::scaledMs(30000);
    server.reset();
    server = std::make_unique<TarnHttpSrv>(session.get());
    ASSERT_TRUE(server->isListening());

    const int fileSize = 6 * 1024 * 1024;
    QByteArray script(fileSize, Qt::Uninitialized);
    for (int i = 0; i < fileSize; ++i)
        script[i] = char('a' + i % 26);
    writeFile("app/mid.js", script);
    script.clear();
    const qint64 before = residentBytes();
    qint64 peak = before;
    const auto sample = [&] { peak = qMax(peak, residentBytes()); };

    RawClients stalled;
    ASSERT_TRUE(stalled.connect(server->port(), kCap, 4096));
    stalled.sendAll("GET /mid.js HTTP/1.1\r\nHost: " + ownHost() + "\r\n\r\n");
    // Every one has its answer begun, and none has taken a byte for over a second.
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, sample);
    sampler.start(20);
    ASSERT_TRUE(stalled.waitAnswersStalled(1200, 10000));
    sampler.stop();
    sample();
    EXPECT_LT(peak - before, 48 * 1024 * 1024) << "grew by " << (peak - before) / (1024 * 1024) << " MB";

    // A new client is served at once, in place of one of them.
    QElapsedTimer clock;
    clock.start();
    const HttpAnswer page = fetchAsNewClient("/index.html", deadlineMs);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "<html>app</html>\n");
    EXPECT_LT(clock.elapsed(), 1000);

    // At the send deadline every stalled one is closed.
    EXPECT_TRUE(waitUntil([&] { return stalled.closedCount() == kCap; }, deadlineMs + 2000))
        << stalled.closedCount() << " closed";
    EXPECT_EQ(fetchAsNewClient("/index.html", 2000).status, 200);
}

TEST_F(StalledClientsTest, ALoginThatPausesMidBodyKeepsItsPlaceAgainstTricklingBodies)
{
    client.reset(); // the server holds these connections only
    const QByteArray host = "Host: " + ownHost() + "\r\n";
    // Bodies far too large to ever arrive a byte at a time.
    RawClients tricklers;
    ASSERT_TRUE(tricklers.connect(server->port(), kCap - 1));
    tricklers.sendAll("POST /login/passwd HTTP/1.1\r\n" + host + "Content-Length: 100000\r\n\r\n{");
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&tricklers] { tricklers.sendAll("\""); });
    trickle.start(500);

    const QByteArray body = R"({"loginPasswd":"guess"})";
    httptest::Client login(server->port());
    ASSERT_TRUE(login.connected());
    login.send("POST /login/passwd HTTP/1.1\r\n" + host + "Content-Length: " + QByteArray::number(body.size())
               + "\r\n\r\n" + body.left(12));
    QTest::qWait(2000); // the user's side pauses

    const HttpAnswer newest = fetchAsNewClient("/index.html", 2000);
    EXPECT_EQ(newest.status, 200);
    login.sendMore(body.mid(12));
    ASSERT_TRUE(login.waitAnswers(1));
    EXPECT_EQ(login.answer(0).status, 362) << "the login's own answer: no login state is active";
    trickle.stop();
    EXPECT_EQ(tricklers.closedCount(), 1) << "one trickler made room";
}

} // namespace
} // namespace webtest
