#pragma once
// A port of the relay that another process holds: said where the user looks (the status
// line, the terminal and the log), naming the port and, as far as the kernel tells, the
// holder's process and user, once per holder; and tried again every few seconds until it
// is the relay's, which is said too.
#include "platform/net/udpportholder.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class UnitSession;

class HeldPort : public QObject
{
    Q_OBJECT

public:
    // Between two tries (scaled by the program's timer factor).
    static constexpr int retryMs = 2000;

    // `name` says which port ("the debug port"); `retry` opens it again.
    HeldPort(const QString &name, UnitSession *session, std::function<void()> retry, QObject *parent = nullptr);

    // `port` on `where` is held by `holder` (not found: another program): said when that
    // holder is new, and tried again.
    void held(const QString &where, quint16 port, UdpPortHolder::Holder holder);
    // The port is the relay's: said when it was said held; no more tries.
    void taken();
    // The port is not wanted now: no more tries.
    void dropped() { retryTimer.stop(); }

private:
    void say(const QString &text, bool isHeld);

    const QString name;
    UnitSession *const session;
    QTimer retryTimer;
    QString saidHeld; // what was last said of the holder; empty while none is
    quint32 holderInode = 0;
    QString holderText; // the holder with its process, looked for once per holding socket
};
