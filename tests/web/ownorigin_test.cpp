// The server belongs to the tool alone: it listens on 127.0.0.1 only, and answers only
// requests whose Host and Origin are the tool's own, so neither another machine nor a page
// of another origin (simple cross-site requests, DNS rebinding) can drive a unit.
#include "frame/tarnconfig.h"
#include "tests/support/logcapture.h"
#include "tests/web/webtestsupport.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace webtest {
namespace {

class OwnOriginTest : public WebServerTest
{
protected:
    QByteArray own(const char *name) const { return "http://" + QByteArray(name) + ':' + QByteArray::number(server->port()); }
    QByteArray port() const { return QByteArray::number(server->port()); }
};

TEST_F(OwnOriginTest, OnlyTheToolsOwnHostAndOriginAreAnswered)
{
    const QByteArray p = port();
    const QByteArray other = QByteArray::number(server->port() + 1);
    const struct
    {
        QByteArray headers; // Host first
        bool answered;
        QByteArray allowOrigin;
    } cases[] = {
        {"Host: 127.0.0.1:" + p + "\r\n", true, "http://127.0.0.1:" + p},
        {"Host: localhost:" + p + "\r\n", true, "http://127.0.0.1:" + p},
        {"Host: LocalHost:" + p + "\r\n", true, "http://127.0.0.1:" + p},
        {"Host: 127.0.0.1:" + p + "\r\nOrigin: http://127.0.0.1:" + p + "\r\n", true, "http://127.0.0.1:" + p},
        {"Host: 127.0.0.1:" + p + "\r\nOrigin: http://localhost:" + p + "\r\n", true, "http://localhost:" + p},
        {"Host: 127.0.0.1:" + p + "\r\nSec-Fetch-Site: same-origin\r\n", true, "http://127.0.0.1:" + p},
        {"Host: 127.0.0.1:" + p + "\r\nSec-Fetch-Site: none\r\n", true, "http://127.0.0.1:" + p},
        // The web application's own pages.
        {"Host: 127.0.0.1:" + p + "\r\nReferer: http://127.0.0.1:" + p + "/index.html\r\n", true, "http://127.0.0.1:" + p},
        {"Host: 127.0.0.1:" + p + "\r\nReferer: http://localhost:" + p + "\r\n", true, "http://127.0.0.1:" + p},
        // DNS rebinding: a foreign name that resolves to 127.0.0.1.
        {"Host: attacker.example:" + p + "\r\n", false, ""},
        {"Host: 127.0.0.1\r\n", false, ""},
        {"Host: 127.0.0.1:" + other + "\r\n", false, ""},
        {"Host: 127.0.0.1.:" + p + "\r\n", false, ""},
        {"", false, ""},
        // A page of another origin.
        {"Host: 127.0.0.1:" + p + "\r\nOrigin: http://attacker.example\r\n", false, ""},
        {"Host: 127.0.0.1:" + p + "\r\nOrigin: null\r\n", false, ""},
        {"Host: 127.0.0.1:" + p + "\r\nOrigin: \r\n", false, ""},
        {"Host: 127.0.0.1:" + p + "\r\nOrigin: https://127.0.0.1:" + p + "\r\n", false, ""},
        {"Host: 127.0.0.1:" + p + "\r\nOrigin: http://127.0.0.1:" + other + "\r\n", false, ""},
        {"Host: 127.0.0.1:" + p + "\r\nOrigin: http://127.0.0.1:" + p + ".attacker.example\r\n", false, ""},
        // A picture or form of a foreign page sends no Origin, but its browser says where from.
        {"Host: 127.0.0.1:" + p + "\r\nSec-Fetch-Site: cross-site\r\n", false, ""},
        {"Host: 127.0.0.1:" + p + "\r\nSec-Fetch-Site: same-site\r\n", false, ""},
        // An older browser sends only the page it came from.
        {"Host: 127.0.0.1:" + p + "\r\nReferer: http://attacker.example/\r\n", false, ""},
        {"Host: 127.0.0.1:" + p + "\r\nReferer: http://127.0.0.1:" + p + ".attacker.example/\r\n", false, ""},
        {"Host: 127.0.0.1:" + p + "\r\nReferer: http://127.0.0.1:" + other + "/\r\n", false, ""},
    };
    enter({"editing", "KL_EditSettings", true});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.headers.toStdString());
        const HttpAnswer answer = send("GET /settings/system HTTP/1.1\r\n" + c.headers + "\r\n");
        if (c.answered) {
            EXPECT_EQ(answer.status, 200);
            EXPECT_FALSE(answer.body.isEmpty());
            EXPECT_EQ(answer.header("Access-Control-Allow-Origin"), c.allowOrigin);
        } else {
            EXPECT_EQ(answer.status, 403);
            EXPECT_TRUE(answer.body.isEmpty());
            EXPECT_EQ(answer.headerCount("Access-Control-Allow-Origin"), 0);
        }
    }
}

// A refused request changes nothing: a foreign page's image cannot end the program, its
// form cannot reach a route.
TEST_F(OwnOriginTest, ARefusedRequestReachesNoRoute)
{
    tarntest::LogCapture log;
    const HttpAnswer quit = get("/quit", "Sec-Fetch-Site: cross-site\r\n");
    EXPECT_EQ(quit.status, 403);
    EXPECT_EQ(ui.quitRequests, 0);
    const HttpAnswer post = send("POST /selectLocation?mac=02_00_00_00_00_01 HTTP/1.1\r\nHost: " + ownHost()
                                 + "\r\nOrigin: http://attacker.example\r\nContent-Type: text/plain\r\n"
                                   "Content-Length: 2\r\n\r\n{}");
    EXPECT_EQ(post.status, 403);
    EXPECT_TRUE(log.contains(QtWarningMsg, "refused POST"));
    EXPECT_EQ(get("/location/ready").status, 200) << "the connection stays usable";
}

TEST_F(OwnOriginTest, ListensOnTheLoopbackAddressOnly)
{
    QTcpSocket other;
    other.connectToHost(QHostAddress(loopbackAddress(7)), server->port());
    EXPECT_TRUE(httptest::waitUntil([&] { return other.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_NE(other.error(), QAbstractSocket::UnknownSocketError);
}

TEST_F(OwnOriginTest, AFailureToListenIsLoggedAndShown)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    TarnConfig::setHttpPort(holder.serverPort());
    tarntest::LogCapture log;
    TarnHttpSrv second(session.get());
    EXPECT_FALSE(second.isListening());
    EXPECT_TRUE(log.contains(QtCriticalMsg, "The web interface cannot start: 127.0.0.1 port " + QString::number(holder.serverPort())));
    ASSERT_FALSE(ui.statusLines.isEmpty());
    EXPECT_TRUE(ui.statusLines.last().error);
    EXPECT_TRUE(ui.statusLines.last().text.contains(QString::number(holder.serverPort())));
}

} // namespace
} // namespace webtest
