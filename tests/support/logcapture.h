#pragma once
// Collects every message logged while it exists, from any thread, in place of the message
// handler before it (which gets nothing meanwhile and is back afterwards). Captures nest:
// the innermost one collects.
#include <QElapsedTimer>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

namespace tarntest {

class LogCapture
{
public:
    struct Message
    {
        QtMsgType type;
        QString category; // "default" for the uncategorised qDebug() and friends
        QString text;
        qint64 atMs = 0; // since the capture began
        // "<category> <text>"
        QString line() const;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QList<Message> messages() const;
    // Every message as "<category> <text>", in the order logged.
    QStringList lines() const;
    // The messages of one type only.
    QStringList lines(QtMsgType type) const;
    // For a failed test: the last messages (those leaveOut matches aside) on standard error,
    // each after its time since the capture began.
    void printTail(int last, const QRegularExpression &leaveOut = QRegularExpression()) const;
    // Lines that hold text anywhere (category or message).
    int count(const QString &text) const;
    bool contains(const QString &text) const;
    bool contains(QtMsgType type, const QString &text) const;
    void clear();
    // Runs action once, for the first line logged from now on that holds text. It runs
    // inside the logging call, before the code that logged goes on, so it must not log:
    // to act after that code, it posts what it does.
    void whenLogged(const QString &text, std::function<void()> action);

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text);

    QList<Message> m_messages;
    QElapsedTimer m_clock;
    QString m_awaitedText;
    std::function<void()> m_whenLogged;
    LogCapture *m_outer = nullptr;
    QtMessageHandler m_previous = nullptr;
};

} // namespace tarntest
