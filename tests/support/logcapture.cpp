/*
 * Gathers log messages by standing in as Qt's message handler, for tests to search later. Each
 * capture links to the one active before it and puts both that one and the old handler back at its
 * end, so captures must end in the reverse order of their creation. One lock guards the active
 * capture and its messages; the reading methods go through messages(), which copies under that
 * lock, so they can run while other threads log.
 */
#include "tests/support/logcapture.h"

#include <QMutex>

#include <algorithm>
#include <iostream>

namespace tarntest {

namespace {

// The capture that collects: the handler is a plain function and finds it here. The lock
// also guards the messages, so a line logged on another thread never meets a capture
// that is going away.
QMutex lock;
LogCapture *active = nullptr;

} // namespace

QString LogCapture::Message::line() const
{
    return category + QLatin1Char(' ') + text;
}

LogCapture::LogCapture()
{
    QMutexLocker locker(&lock);
    m_clock.start();
    m_outer = active;
    active = this;
    m_previous = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture()
{
    QMutexLocker locker(&lock);
    qInstallMessageHandler(m_previous);
    active = m_outer;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const QString category = QString::fromLatin1(context.category ? context.category : "default");
    QMutexLocker locker(&lock);
    // Another thread may have entered the handler just before the last capture took it down, and
    // gets the lock only afterwards.
    if (!active)
        return;
    active->m_messages.append({type, category, text, active->m_clock.elapsed()});
    if (active->m_whenLogged && (category + QLatin1Char(' ') + text).contains(active->m_awaitedText)) {
        // Taken out before it runs, so that it runs once. The lock is still held here, so the
        // action may not call this capture's methods either, or it would wait on itself.
        const std::function<void()> action = std::move(active->m_whenLogged);
        active->m_whenLogged = nullptr;
        action();
    }
}

void LogCapture::whenLogged(const QString &text, std::function<void()> action)
{
    QMutexLocker locker(&lock);
    m_awaitedText = text;
    m_whenLogged = std::move(action);
}

QList<LogCapture::Message> LogCapture::messages() const
{
    QMutexLocker locker(&lock);
    return m_messages;
}

QStringList LogCapture::lines() const
{
    QStringList out;
    for (const Message &m : messages())
        out << m.line();
    return out;
}

void LogCapture::printTail(int last, const QRegularExpression &leaveOut) const
{
    QStringList told;
    for (const Message &m : messages()) {
        if (leaveOut.pattern().isEmpty() || !m.line().contains(leaveOut))
            told << QStringLiteral("%1 %2").arg(m.atMs, 7).arg(m.line());
    }
    // With 50 lines and last 20 this starts at index 30; with 5 lines the maximum keeps the start
    // at 0 and prints them all.
    std::cerr << "Tarn's log (last " << last << " of " << told.size() << "):\n"
              << told.mid(std::max(0, int(told.size()) - last)).join('\n').toStdString() << std::endl;
}

QStringList LogCapture::lines(QtMsgType type) const
{
    QStringList out;
    for (const Message &m : messages()) {
        if (m.type == type)
            out << m.line();
    }
    return out;
}

int LogCapture::count(const QString &text) const
{
    int n = 0;
    for (const QString &line : lines()) {
        if (line.contains(text))
            ++n;
    }
    return n;
}

bool LogCapture::contains(const QString &text) const
{
    return count(text) > 0;
}

bool LogCapture::contains(QtMsgType type, const QString &text) const
{
    for (const QString &line : lines(type)) {
        if (line.contains(text))
            return true;
    }
    return false;
}

void LogCapture::clear()
{
    QMutexLocker locker(&lock);
    m_messages.clear();
}

} // namespace tarntest
