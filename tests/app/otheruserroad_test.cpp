// Tarn's REST interface is for the user Tarn runs as: a process of another local user that
// connects to it is shut out before any request is read, while the user's own requests are
// answered as before.
#include "tests/app/approadtest.h"
#include "app/tarnapp.h"
#include "tests/app/restroad.h"
#include "tests/support/otheruserclient.h"
#include "tests/support/logwait.h"

#include <QFile>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using restroad::Rest;

using OtherUserRoadTest = RestAppTest;

TEST_F(OtherUserRoadTest, AnotherUsersRequestIsClosedUnansweredAndTarnRunsOn)
{
    const QString unavailable = tarntest::otherUserUnavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    const std::unique_ptr<TarnApp> app = startTool(false);
    Rest rest(httpPort);

    for (const char *target : {"/dialers", "/quit"}) {
        SCOPED_TRACE(target);
        const QByteArray request = QByteArray("GET ") + target + " HTTP/1.1\r\nHost: 127.0.0.1:"
                                   + QByteArray::number(httpPort) + "\r\nConnection: close\r\n\r\n";
        const tarntest::OtherUserExchange exchange =
            tarntest::exchangeAsOtherUser(QHostAddress::LocalHost, httpPort, request, 5000);
        EXPECT_TRUE(exchange.connected);
        EXPECT_TRUE(exchange.closedByServer);
        EXPECT_EQ(exchange.received, QByteArray());
    }
    EXPECT_EQ(rest.get("/dialers").status, 200) << "the user's own requests are still answered";
}

} // namespace

namespace {

constexpr quint16 tarnProcessPort = 8888; // fixed for Tarn run as a process

// Tarn as a program of its own, as the README's set-up runs it, beside clients of another
// user that send a request and close at once: the kernel then holds their sockets without
// an owner, and the user Tarn runs as (root in the set-up) must not be taken for it.
class OtherUserProcessRoadTest : public TarnProcessTest
{
protected:
    // With openFiles, under that limit of open files.
    bool startTarn(int openFiles = 0)
    {
        const QStringList arguments{"-noswupgr", "-udp_broadcast_nr", QString::number(offset)};
        if (openFiles > 0)
            tarn.start("prlimit", QStringList{QStringLiteral("--nofile=%1").arg(openFiles), "--", tarnProgram()} + arguments);
        else
            tarn.start(tarnProgram(), arguments);
        return tarn.waitForStarted(10000)
               && QTest::qWaitFor([&] { return restroad::Rest(tarnProcessPort).get("/location/ready").status == 200; },
                                  20000);
    }

    // The log once it holds text, or after a few seconds without it.
    QString loggedOnce(const QByteArray &text) const
    {
        return QString::fromUtf8(tarntest::readUntilItHolds([&] { return logText().toUtf8(); }, {text}, 5000));
    }

    QString logText() const
    {
        QFile file(home + "/data/Velkor/Tarn/Tarn_log.txt");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Idle connections of this user, held open; made without waiting, as those beyond
    // Tarn's backlog wait for it to take them.
    void holdConnections(int count)
    {
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(tarnProcessPort);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (fd >= 0
                && (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0 || errno == EINPROGRESS))
                held.push_back(fd);
            else if (fd >= 0)
                ::close(fd);
        }
    }

    void TearDown() override
    {
        for (int fd : held)
            ::close(fd);
        TarnProcessTest::TearDown();
    }

    std::vector<int> held;
};

TEST_F(OtherUserProcessRoadTest, AQuitOfAnotherUserSentAndClosedAtOnceIsIgnored)
{
    const QString unavailable = tarntest::otherUserUnavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    ASSERT_TRUE(startTarn()) << "the REST interface does not answer";
    const QByteArray quit = "GET /quit HTTP/1.1\r\nHost: 127.0.0.1:8888\r\n\r\n";
    for (int heldCount : {0, 300}) {
        SCOPED_TRACE(heldCount);
        holdConnections(heldCount);
        for (int round = 0; round < 20; ++round) {
            const tarntest::OtherUserExchange exchange =
                tarntest::exchangeAsOtherUser(QHostAddress::LocalHost, tarnProcessPort, quit, 0);
            EXPECT_TRUE(exchange.connected);
        }
        // A quit ends Tarn after its timers of 100 ms and 750 ms; the rest is room for a
        // busy machine.
        ASSERT_FALSE(tarn.waitForFinished(3000)) << "another user's quit ended Tarn";
    }
    for (int fd : held)
        ::close(fd);
    held.clear();
    EXPECT_EQ(restroad::Rest(tarnProcessPort).get("/location/ready").status, 200);
    // Tarn logs a refusal once it has seen the connection go: the line may be on its way.
    const QString log = loggedOnce("connection closed, its peer is");
    EXPECT_TRUE(log.contains("connection closed, its peer is")) << "the refusals are logged";
    EXPECT_FALSE(log.contains("a process of user 0")) << "the refusals name root for another user's sockets";
}

// Another user's connect loops cost the log a bounded rate, not a line each: the lines of
// the run before them stay in the capped log.
TEST_F(OtherUserProcessRoadTest, AnotherUsersConnectLoopsKeepTheLogSmall)
{
    const QString unavailable = tarntest::otherUserUnavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    ASSERT_TRUE(startTarn()) << "the REST interface does not answer";
    const QString firstLine = logText().section(QLatin1Char('\n'), 0, 0);
    ASSERT_FALSE(firstLine.isEmpty());
    const qint64 before = logText().toUtf8().size();

    const qint64 made = tarntest::connectLoopsAsOtherUser(QHostAddress::LocalHost, tarnProcessPort, 8, 4000);

    const QString log = loggedOnce("connection closed, its peer is");
    const qint64 grown = log.toUtf8().size() - before;
    ASSERT_GE(made, 150) << "too few connections to tell a bound";
    // A line for each would be as many lines, of near 100 bytes each; the bound is a few
    // lines a second (the tests' timers run ten times as fast).
    EXPECT_LT(log.count("connection closed, its peer is"), 60) << made << " connections";
    EXPECT_LT(grown, 64 * 1024) << made << " connections";
    EXPECT_TRUE(log.startsWith(firstLine)) << "the line logged at the start was cut";
    EXPECT_TRUE(log.contains("connection closed, its peer is")) << "the first refusals are logged in full";
    EXPECT_EQ(restroad::Rest(tarnProcessPort).get("/location/ready").status, 200);
}

// The user's own malformed requests while another user's connect loops flood the port: each
// is logged, none is folded into the count of the other user's refusals.
TEST_F(OtherUserProcessRoadTest, TheUsersOwnBadRequestsAreLoggedUnderAnotherUsersFlood)
{
    const QString unavailable = tarntest::otherUserUnavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    ASSERT_TRUE(startTarn()) << "the REST interface does not answer";
    std::vector<std::unique_ptr<QTcpSocket>> own;
    const auto sendBadRequest = [&] {
        own.push_back(std::make_unique<QTcpSocket>());
        own.back()->connectToHost(QHostAddress::LocalHost, tarnProcessPort);
        own.back()->write("NOT A REQUEST\r\n\r\n");
    };
    // The first a while into the flood, once its refusals filled the lines of an interval
    // (a second at the tests' timer scale).
    for (int at : {1500, 2200, 2900})
        QTimer::singleShot(at, sendBadRequest);
    const qint64 made = tarntest::connectLoopsAsOtherUser(QHostAddress::LocalHost, tarnProcessPort, 8, 4000);
    ASSERT_GE(made, 150) << "too few connections for a flood";
    // Each is logged once Tarn gets to it, behind the other user's backlog; then no more come.
    const auto parseFailures = [&] { return logText().count("parseFailed()"); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return parseFailures() >= 3; }, 10000));
    QTest::qWait(1500); // the interval's count is out
    const QString log = logText();
    EXPECT_EQ(log.count("parseFailed()"), 3) << log.right(4000).toStdString();
}

// A client that shuts its sending side once the request is out (as `nc -N` does) still
// reads the answer, and is this user's own.
TEST_F(OtherUserProcessRoadTest, ARequestOfTheUsersOwnSentWithAHalfCloseIsAnswered)
{
    ASSERT_TRUE(startTarn()) << "the REST interface does not answer";
    for (int round = 0; round < 5; ++round) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(tarnProcessPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);
        const QByteArray request = "GET /location/ready HTTP/1.1\r\nHost: 127.0.0.1:8888\r\nConnection: close\r\n\r\n";
        ASSERT_EQ(::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL), request.size());
        ::shutdown(fd, SHUT_WR);
        QByteArray answer;
        pollfd wait{fd, POLLIN, 0};
        while (::poll(&wait, 1, 10000) > 0) {
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            answer.append(buffer, int(n));
        }
        ::close(fd);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.left(200).toStdString();
    }
    EXPECT_FALSE(logText().contains("connection closed, its peer is")) << logText().right(2000).toStdString();
}

// Out of descriptors, Tarn still tells its own user's connections from foreign ones: the
// lookup of a peer needs no descriptor of its own.
TEST_F(OtherUserProcessRoadTest, OutOfDescriptorsTheUsersOwnConnectionsAreNeverTakenForForeign)
{
    ASSERT_TRUE(startTarn(64)) << "the REST interface does not answer";
    holdConnections(300);
    QTest::qWait(2000);
    for (int fd : held)
        ::close(fd);
    held.clear();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return restroad::Rest(tarnProcessPort).get("/location/ready").status == 200; }, 20000));
    // Connections closed before Tarn could take them have no owner left, and are said so.
    const QString log = logText();
    EXPECT_FALSE(log.contains("its peer is no process")) << log.right(3000).toStdString();
    EXPECT_FALSE(log.contains("owner could not be read")) << log.right(3000).toStdString();
    EXPECT_FALSE(log.contains("a process of user")) << log.right(3000).toStdString();
}

} // namespace
