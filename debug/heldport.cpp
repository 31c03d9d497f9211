/*
 * Turns reports on one port into messages and retries. held() arms the timer and speaks only when
 * its text differs from the last one; the timer then runs the retry callback. taken() stops the
 * timer and speaks only if held() spoke before it.
 */
#include "debug/heldport.h"

#include "frame/tarnconfig.h"
#include "frame/terminal.h"
#include "frame/tarnconstants.h"
#include "session/sessionui.h"
#include "session/unitsession.h"

HeldPort::HeldPort(const QString &portName, UnitSession *unitSession, std::function<void()> retry, QObject *parent)
    : QObject(parent)
    , name(portName)
    , session(unitSession)
{
    // One held() call buys one try: if the port is still held, held() must be called again to arm
    // the next.
    retryTimer.setSingleShot(true);
    connect(&retryTimer, &QTimer::timeout, this, std::move(retry));
}

void HeldPort::held(const QString &where, quint16 port, UdpPortHolder::Holder holder)
{
    retryTimer.start(TarnConfig::scaledMs(retryMs));
    // Without an inode there is no socket to look a process up by. The zeroed holderInode makes a
    // holder named later count as new.
    if (!holder.found || holder.inode == 0) {
        holderText.clear(); // the kernel named none: "Another program" says all there is
        holderInode = 0;
    } else if (holder.inode != holderInode) {
        UdpPortHolder::findProcess(&holder);
        holderText = UdpPortHolder::describe(holder);
        holderInode = holder.inode;
    }
    const QString text = tr("Another program holds %1 %2 on %3%4: Tarn hears no unit there until it is free, "
                            "and tries again every %5 seconds.")
                             .arg(name)
                             .arg(port)
                             .arg(where, holderText.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(holderText))
                             .arg(retryMs / 1000);
    // The text carries port, place and holder, so a change in one of them is said again, while the
    // same news every two seconds is not.
    if (text == saidHeld)
        return;
    saidHeld = text;
    say(text, true);
}

void HeldPort::taken()
{
    retryTimer.stop();
    if (saidHeld.isEmpty())
        return;
    // Forgetting the text and the inode lets the same holder be looked up and announced afresh if
    // it comes back.
    saidHeld.clear();
    holderInode = 0;
    say(tr("%1 is free again: Tarn now hears the units there.").arg(name.left(1).toUpper() + name.mid(1)), false);
}

void HeldPort::say(const QString &text, bool isHeld)
{
    sayOnTerminal(text);
    if (isHeld)
        qCCritical(dsck_d).noquote() << text;
    else
        qCInfo(dsck_d).noquote() << text;
    // The holder stays on the status line while it holds the port.
    SessionUi *ui = session ? session->ui() : nullptr;
    if (!ui)
        return;
    ui->statusNotice(name, isHeld ? text : QString());
    if (!isHeld)
        ui->statusMessage(text, false, false);
}
