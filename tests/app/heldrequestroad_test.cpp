// Tarn's HTTP server against clients that keep requests held by their handlers: 300
// connections, each sending GET /dialers again as soon as it is answered (its handler holds
// the answer while the unit list fills), more than the server takes. New clients that each
// ask one GET are still answered, and Tarn's memory and the unit's log stay within their caps.
#include "debug/unitdebuglog.h"
#include "tests/app/debugrelayroadtest.h"
#include "tests/app/restroad.h"
#include "tests/platform/http/httptestclient.h"

#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr qint64 MiB = 1024 * 1024;

// Connections that each send `request` again as soon as an answer to it came, from a thread
// of their own; one that Tarn closed connects anew, at most every reconnectMs.
class HeldRequestClients
{
public:
    HeldRequestClients(int count, const QByteArray &request)
        : request(request)
        , peers(size_t(count))
    {
    }
    ~HeldRequestClients() { stop(); }

    void start()
    {
        thread = std::thread([this] { run(); });
    }
    void stop()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
        for (Slot &slot : peers)
            close(slot);
    }
    int answers() const { return answered; }
    int closedByTarn() const { return closed; }

private:
    static constexpr int reconnectMs = 250;
    struct Slot
    {
        int fd = -1;
        bool connecting = false;
        std::chrono::steady_clock::time_point lastConnect{};
        QByteArray tail; // of what came, so that a status line cut in two is still seen
    };

    void run()
    {
        using namespace std::chrono;
        std::vector<pollfd> waits;
        std::vector<Slot *> waiting;
        while (!stopping) {
            const auto now = steady_clock::now();
            waits.clear();
            waiting.clear();
            for (Slot &slot : peers) {
                if (slot.fd < 0 && now - slot.lastConnect >= milliseconds(reconnectMs))
                    connect(slot, now);
                if (slot.fd >= 0) {
                    waits.push_back({slot.fd, short(slot.connecting ? POLLOUT : POLLIN), 0});
                    waiting.push_back(&slot);
                }
            }
            if (::poll(waits.data(), nfds_t(waits.size()), 50) <= 0)
                continue;
            for (size_t i = 0; i < waits.size(); ++i) {
                if (waits[i].revents)
                    serve(*waiting[i]);
            }
        }
    }

    void connect(Slot &slot, std::chrono::steady_clock::time_point now)
    {
        slot.lastConnect = now;
        slot.tail.clear();
        slot.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(8888);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (slot.fd < 0
            || (::connect(slot.fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
            close(slot);
            return;
        }
        slot.connecting = true;
    }

    void serve(Slot &slot)
    {
        if (slot.connecting) {
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(slot.fd, SOL_SOCKET, SO_ERROR, &error, &length);
            slot.connecting = false;
            if (error != 0 || !send(slot))
                close(slot);
            return;
        }
        char buffer[4096];
        const ssize_t got = ::recv(slot.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got <= 0) {
            if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                ++closed;
                close(slot);
            }
            return;
        }
        slot.tail += QByteArray(buffer, int(got));
        for (int at = slot.tail.indexOf("HTTP/1.1 "); at >= 0; at = slot.tail.indexOf("HTTP/1.1 ")) {
            slot.tail.remove(0, at + 9);
            ++answered;
            send(slot); // again at once
        }
        slot.tail = slot.tail.right(8);
    }

    bool send(Slot &slot)
    {
        return ::send(slot.fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size();
    }

    static void close(Slot &slot)
    {
        if (slot.fd >= 0)
            ::close(slot.fd);
        slot.fd = -1;
        slot.connecting = false;
    }

    const QByteArray request;
    std::vector<Slot> peers;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<int> answered{0};
    std::atomic<int> closed{0};
};

using HeldRequestRoadTest = DebugRelayRoadTest;

// A new client asks GET /settings/system: true when it was answered 200, false once Tarn
// closed the connection without an answer or none came within 10 s.
bool answeredAsNewClient()
{
    httptest::Client client(8888);
    if (!client.connected())
        return false;
    client.send("GET /settings/system HTTP/1.1\r\nHost: 127.0.0.1:8888\r\n\r\n");
    (void)httptest::waitUntil([&] {
        client.pump();
        return !client.reader.answers.isEmpty() || client.socket.state() == QAbstractSocket::UnconnectedState;
    }, 10000);
    client.pump();
    return !client.reader.answers.isEmpty() && client.answer(0).status == 200;
}

TEST_F(HeldRequestRoadTest, NewClientsAreAnsweredBesideClientsThatKeepEveryPlaceHeld)
{
    const int host = 86;
    const QString serial = QStringLiteral("KL0000086");
    const QString mac = QStringLiteral("02:AB:00:00:00:56");
    ASSERT_TRUE(startEditedUnit(host, serial, mac)) << "the unit is not edited";
    const qint64 memoryBefore = tarnMemory();

    // More than the server's 256 places, each held for its (scaled) 500 ms and sent again.
    HeldRequestClients held(300, "GET /dialers HTTP/1.1\r\nHost: 127.0.0.1:8888\r\n\r\n");
    held.start();
    // Every place has been held once and given back: they are sent again and again now.
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.answers() >= 300; }, 60000)) << held.answers();

    constexpr int gets = 40;
    int answered = 0;
    for (int i = 0; i < gets; ++i) {
        answered += answeredAsNewClient() ? 1 : 0;
        QTest::qWait(100); // spread over several rounds of the held requests
    }
    const int heldAnswers = held.answers();
    held.stop();
    RecordProperty("gets_answered", answered);
    RecordProperty("held_answers", heldAnswers);
    EXPECT_GE(answered, gets * 9 / 10) << "of " << gets << " new clients; held answers " << heldAnswers
                                       << ", closed by Tarn " << held.closedByTarn();
    EXPECT_EQ(tarn.state(), QProcess::Running);
    EXPECT_LT(tarnMemory() - memoryBefore, 64 * MiB);
    EXPECT_LE(QFileInfo(dataPath(serial + "-log.txt")).size(), UnitDebugLog::maxFileBytes);
}

} // namespace
