#pragma once
// Test side of the simulated unit (tests/support/simunit): starts the program beside the
// test program, sends it control commands and collects what it reports, above all the
// frames it received, so that tests can assert on them. Waiting keeps the test's own event
// loop running, so the endpoint under test goes on sending and receiving meanwhile.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QStringList>

#include <functional>

class SimUnitProcess : public QObject
{
    Q_OBJECT

public:
    // One KLCP frame as the unit received it (unscrambled).
    struct Frame
    {
        int datagram = 0; // frames of one datagram share this number
        QHostAddress from;
        int type = 0;
        int subtype = 0;
        QByteArray bytes;
        QString kind;    // as the codec names it: "TP_DISCOVER", "TP_SETTINGS/GET_FIXED", ...
        QHostAddress at; // where it arrived: the unit's address or its discovery address
    };

    explicit SimUnitProcess(QObject *parent = nullptr);
    ~SimUnitProcess() override;

    static QString programPath();
    // A UDP port that no socket holds at the address now (the kernel's choice), for a
    // discovery address shared by the units of one test (simunit --discovery-address) while
    // other test programs use the same address beside it.
    static quint16 unusedPort(const QHostAddress &address);

    // Starts the unit with the given options and waits for its "ready" line.
    bool start(const QStringList &arguments, int timeoutMs = 10000);
    void stop();
    // Sends one command line and waits for its "ok"; false on "error" or a time-out.
    bool command(const QString &line, int timeoutMs = 5000);

    // Waits until the unit has received a frame that matches (subtype -1: any); returns it.
    bool waitForFrame(int type, int subtype, int timeoutMs, Frame *frame = nullptr);
    // A session's status poll reached the unit (a status request other than the counters,
    // which the login reads too): Tarn edits the unit.
    bool waitForPoll(int timeoutMs);
    // Waits until the predicate holds, processing events meanwhile.
    static bool waitFor(const std::function<bool()> &condition, int timeoutMs);

    // The temporary codes the unit received (CMD_SEND_TEMPPWD), as text, oldest first.
    QStringList tempCodes() const { return codes; }
    // Waits until the unit has received a temporary code; returns the newest.
    bool waitForTempCode(int timeoutMs, QString *code = nullptr);

    // What the unit reports comes through its output, which its answers over UDP may
    // overtake. These three first make a round trip to the unit, so they hold everything it
    // received before the call.
    QList<Frame> frames();
    int countFrames(int type, int subtype = -1);
    QStringList unparsedLines();
    void clearFrames() { received.clear(); }
    QString lastError() const { return error; }

private slots:
    void readOutput();

private:
    // A "ping" that the unit answers only after it has handled every datagram waiting at
    // its sockets; false when the unit is not running or did not answer.
    bool roundTrip();

    QProcess process;
    QByteArray pending;
    QList<Frame> received;
    QStringList answers;
    QStringList codes;
    QStringList otherLines;
    QString error;
    bool ready = false;
    int roundTripsSent = 0;
    int roundTripsAnswered = 0;
};
