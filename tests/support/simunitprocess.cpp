/*
 * Drives the simulated unit as a child process through its standard input and output. readOutput()
 * cuts the output into lines and sorts them by their first word into the fields that the waiting
 * methods watch; those methods run the event loop until the field they need has changed. Pings
 * share the channel with the commands, and a count of sent and answered ones keeps their answers
 * out of the command's.
 */
#include "simunitprocess.h"

#include "protocol/klcppacket.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <QUdpSocket>

#include <algorithm>

namespace {

constexpr int roundTripTimeoutMs = 5000;

} // namespace

SimUnitProcess::SimUnitProcess(QObject *parent)
    : QObject(parent)
{
    // Only standard output is parsed; the unit's error output goes straight to the test program's
    // own.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&process, &QProcess::readyReadStandardOutput, this, &SimUnitProcess::readOutput);
}

SimUnitProcess::~SimUnitProcess()
{
    stop();
}

QString SimUnitProcess::programPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("simunit"));
}

quint16 SimUnitProcess::unusedPort(const QHostAddress &address)
{
    // Bound without sharing, the probe gets only a port that nobody holds at the address.
    QUdpSocket probe;
    // Port 0 lets the system choose; returned as a result, 0 means that the bind failed.
    if (!probe.bind(address, 0, QAbstractSocket::DontShareAddress))
        return 0;
    return probe.localPort();
}

bool SimUnitProcess::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

bool SimUnitProcess::start(const QStringList &arguments, int timeoutMs)
{
    // Left over from an earlier run, either of these would end the wait below at once.
    ready = false;
    error.clear();
    process.start(programPath(), arguments);
    if (!process.waitForStarted(timeoutMs)) {
        error = process.errorString();
        return false;
    }
    // An error line or the end of the process stops the wait early, so ready is checked again
    // afterwards. timeoutMs bounds each of the two waits: with 10000 the call can take up to about
    // 20 seconds.
    const bool started = waitFor([this] { return ready || !error.isEmpty() || process.state() == QProcess::NotRunning; },
                                 timeoutMs);
    return started && ready;
}

void SimUnitProcess::stop()
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.closeWriteChannel(); // the unit ends at the end of its input
    // The unit gets 3 seconds to end by itself; after the kill, the second wait lets QProcess take
    // note of the end.
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

bool SimUnitProcess::command(const QString &line, int timeoutMs)
{
    if (process.state() != QProcess::Running)
        return false;
    // The answer repeats only the command's first word: "upd drop 3 2" expects "ok upd".
    const QString name = line.section(QLatin1Char(' '), 0, 0);
    // Emptied before the write, so that the first entry afterwards is not an answer to an earlier
    // command.
    answers.clear();
    error.clear();
    process.write(line.toUtf8() + '\n');
    const bool answered = waitFor([this] { return !answers.isEmpty(); }, timeoutMs);
    return answered && answers.constFirst() == QStringLiteral("ok ") + name;
}

bool SimUnitProcess::waitForFrame(int type, int subtype, int timeoutMs, Frame *frame)
{
    auto find = [this, type, subtype, frame] {
        // The search covers the whole list, oldest first, so a frame received before the call
        // matches too. Call clearFrames() first to wait for a new one.
        for (const Frame &candidate : received) {
            if (candidate.type == type && (subtype < 0 || candidate.subtype == subtype)) {
                if (frame)
                    *frame = candidate;
                return true;
            }
        }
        return false;
    };
    return waitFor(find, timeoutMs);
}

bool SimUnitProcess::waitForPoll(int timeoutMs)
{
    return waitFor(
        [this] {
            return std::any_of(received.cbegin(), received.cend(), [](const Frame &frame) {
                return frame.type == TP_ALL_STATUS && frame.subtype != ALLSTAT_COUNTERS_GET;
            });
        },
        timeoutMs);
}

bool SimUnitProcess::waitForTempCode(int timeoutMs, QString *code)
{
    // Codes are never cleared, so one received before the call ends the wait at once.
    const bool received = waitFor([this] { return !codes.isEmpty(); }, timeoutMs);
    if (received && code)
        *code = codes.constLast();
    return received;
}

bool SimUnitProcess::roundTrip()
{
    if (process.state() != QProcess::Running)
        return false;
    // The number ties the wait to this ping. If ping 1 timed out, the next call waits for a count
    // of 2, and the late answer to ping 1, which makes it 1, does not end that wait.
    const int mine = ++roundTripsSent;
    process.write("ping\n");
    // The wait also ends when the process does; the second comparison tells that case from an
    // answer.
    return waitFor([this, mine] { return roundTripsAnswered >= mine || process.state() != QProcess::Running; },
                   roundTripTimeoutMs)
        && roundTripsAnswered >= mine;
}

QList<SimUnitProcess::Frame> SimUnitProcess::frames()
{
    // The result is ignored on purpose of reading: once the unit has stopped, the list still gives
    // what was read until then.
    roundTrip();
    return received;
}

QStringList SimUnitProcess::unparsedLines()
{
    roundTrip();
    return otherLines;
}

int SimUnitProcess::countFrames(int type, int subtype)
{
    roundTrip();
    int count = 0;
    for (const Frame &frame : received) {
        if (frame.type == type && (subtype < 0 || frame.subtype == subtype))
            ++count;
    }
    return count;
}

void SimUnitProcess::readOutput()
{
    // Output arrives in pieces of any length. A line without its newline yet stays in pending for
    // the next call.
    pending.append(process.readAllStandardOutput());
    int end;
    while ((end = pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(pending.left(end)).trimmed();
        pending.remove(0, end + 1);
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString tag = words.value(0);
        // The order of the tests matters: "ok ping" counts as a round trip only while one is open,
        // and otherwise reaches the answers like any other "ok".
        if (tag == QLatin1String("ready")) {
            ready = true;
        } else if (line == QLatin1String("ok ping") && roundTripsAnswered < roundTripsSent) {
            // The unit answers in order: a round trip's ping was written before any later one.
            ++roundTripsAnswered;
        } else if (tag == QLatin1String("ok")) {
            answers << line;
        } else if (tag == QLatin1String("error")) {
            // Stored twice: as an answer it ends the wait in command() without a time-out, and
            // lastError() keeps its text.
            error = line;
            answers << line;
        } else if (tag == QLatin1String("temppwd") && words.size() == 2) {
            // The code field: the text, then zero bytes.
            const QByteArray field = QByteArray::fromHex(words.at(1).toLatin1());
            // 41420000 in hex becomes "AB"; a field without a zero byte is taken whole.
            const int end = field.indexOf('\0');
            codes << QString::fromLatin1(end < 0 ? field : field.left(end));
        } else if (tag == QLatin1String("rx") && words.size() >= 6) {
            Frame frame;
            frame.datagram = words.at(1).toInt();
            frame.from = QHostAddress(words.at(2));
            frame.type = words.at(3).toInt();
            frame.subtype = words.at(4).toInt();
            frame.bytes = QByteArray::fromHex(words.at(5).toLatin1());
            // Six words are enough for a frame; value() gives an empty string for a missing
            // seventh or eighth.
            frame.kind = words.value(6);
            frame.at = QHostAddress(words.value(7));
            received << frame;
        } else {
            otherLines << line;
        }
    }
}
