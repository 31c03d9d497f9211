// Tarn's REST interface is for the user Tarn runs as: a process of another local user that
// connects to it is shut out before any request is read, while the user's own requests are
// answered as before.
#include "app/tarnapp.h"
#include "tests/app/restroad.h"
#include "tests/support/otheruserclient.h"

#include <QTest>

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
