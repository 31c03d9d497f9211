// A page of another site cannot drive Tarn: an older browser sends neither Origin nor fetch
// metadata with a picture or a link, only the page it came from in Referer, and a request
// from such a page is refused before it reaches a route. The web application's own pages,
// which name Tarn's origin there, are answered. Tarn runs as a process of its own.
#include "tests/app/approadtest.h"
#include "tests/platform/http/httptestclient.h"

#include <QProcess>
#include <QTest>

namespace {

constexpr quint16 httpPort = 8888; // fixed for Tarn run as a process

class ForeignPageRoadTest : public TarnProcessTest
{
protected:
    tarntest::HttpAnswer get(const QByteArray &target, const QByteArray &referer)
    {
        httptest::Client client(httpPort);
        if (!client.connected())
            return tarntest::HttpAnswer();
        client.send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(httpPort)
                    + "\r\nReferer: " + referer + "\r\n\r\n");
        return client.waitAnswers(1, 10000) ? client.answer(0) : tarntest::HttpAnswer();
    }
};

TEST_F(ForeignPageRoadTest, AGetWithAForeignRefererIsRefusedAndAPageOfTarnsOwnIsAnswered)
{
    tarn.start(tarnProgram(), {"-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
    ASSERT_TRUE(tarn.waitForStarted(10000)) << tarn.errorString().toStdString();
    const QByteArray ownPage = "http://127.0.0.1:8888/index.html";
    ASSERT_TRUE(QTest::qWaitFor([&] { return get("/location/ready", ownPage).status == 200; }, 20000))
        << "the REST interface does not answer";

    for (const QByteArray &referer :
         {QByteArray("http://evil.test/"), QByteArray("http://evil.test/?http://127.0.0.1:8888/"),
          QByteArray("http://127.0.0.1:8888.evil.test/"), QByteArray("http://127.0.0.1:8888@evil.test/"),
          QByteArray("https://127.0.0.1:8888/"), QByteArray("http://localhost:8889/"), QByteArray("null"),
          QByteArray("")}) {
        SCOPED_TRACE(referer.toStdString());
        EXPECT_EQ(get("/quit", referer).status, 403);
        EXPECT_EQ(get("/location/ready", referer).status, 403);
    }
    EXPECT_EQ(get("/location/ready", "http://localhost:8888/").status, 200);
    // A quit ends Tarn after its timers of 100 ms and 750 ms; the rest is room for a busy
    // machine.
    EXPECT_FALSE(tarn.waitForFinished(5000)) << "a foreign page ended Tarn";

    // The web application's own page ends it.
    EXPECT_EQ(get("/quit", ownPage).status, 200);
    EXPECT_TRUE(tarn.waitForFinished(20000)) << "Tarn runs on after its own page's quit";
    EXPECT_EQ(tarn.exitCode(), 0);
}

} // namespace
