/*
 * Carries a signal out of its handler, where few calls are allowed, to the GUI thread as one byte.
 * onSignal writes the byte to a socket pair, the notifier at the other end wakes the event loop,
 * and readSignals turns the first byte into exitRequested. The sockets are file-wide because a
 * handler is given no object to work on.
 */
#include "app/exitsignals.h"

#include "frame/tarnconstants.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const int caughtSignals[] = {SIGINT, SIGTERM, SIGHUP};

// [0] is written by the handler, [1] read on the GUI thread.
int signalSockets[2] = {-1, -1};

void onSignal(int signalNumber)
{
    // write() may change errno just before the interrupted code reads its own.
    const int savedErrno = errno;
    const char byte = char(signalNumber);
    // Non-blocking: with the socket full, the signals already waiting say enough.
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
    errno = savedErrno;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : caughtSignals)
        sigaction(signalNumber, &action, nullptr);
}

} // namespace

ExitSignals::ExitSignals(QObject *parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0) {
        qCCritical(main_d).noquote() << "ExitSignals: no socket pair, the signals keep their default action:"
                                     << strerror(errno);
        signalSockets[0] = signalSockets[1] = -1;
        return;
    }
    ::fcntl(signalSockets[0], F_SETFL, ::fcntl(signalSockets[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(signalSockets[1], F_SETFL, ::fcntl(signalSockets[1], F_GETFL) | O_NONBLOCK);
    notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &ExitSignals::readSignals);
}

ExitSignals::~ExitSignals()
{
    // Null when the socket pair failed: start() then installed no handler and nothing is open.
    if (!notifier)
        return;
    // Before the sockets close, or a late signal would write to a closed or reused descriptor.
    stop();
    delete notifier;
    for (int &socket : signalSockets) {
        ::close(socket);
        socket = -1;
    }
}

void ExitSignals::start()
{
    if (notifier)
        setHandler(onSignal);
}

void ExitSignals::stop()
{
    if (notifier)
        setHandler(SIG_DFL);
}

void ExitSignals::readSignals()
{
    char byte = 0;
    // Ends at -1 once the socket is empty; a blocking read would hang the GUI thread here.
    while (::read(signalSockets[1], &byte, 1) == 1) {
        const int signalNumber = static_cast<unsigned char>(byte);
        if (exitStarted) {
            qCDebug(main_d).noquote()
                << QStringLiteral("ExitSignals::readSignals(): signal %1 while the program ends, ignored").arg(signalNumber);
            continue;
        }
        // Set before the emit, as a slot running a nested event loop can re-enter this method.
        exitStarted = true;
        qCDebug(main_d).noquote() << QStringLiteral("ExitSignals::readSignals(): signal %1, exit").arg(signalNumber);
        emit exitRequested(signalNumber);
    }
}
