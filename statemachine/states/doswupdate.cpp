#include "statemachine/states/doswupdate.h"

#include "endpoint/klnbp.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "session/sessionui.h"
#include "session/unitsession.h"
#include "statemachine/login/unitrelease.h"
#include "statemachine/requests/unitactivation.h"
#include "statemachine/tarnevent.h"
#include "statemachine/tarnstatemachine.h"
#include "store/dbschema.h"
#include "update/crc16x25.h"

#include <QApplication>
#include <QProgressBar>
#include <QUdpSocket>
#include <QWidget>

#include <cstring>

DoSwUpdate::DoSwUpdate(QState *parent)
    : TarnState(QStringLiteral("DoSwUpdate"), parent)
{
    qCDebug(doupd_d).noquote() << "DoSwUpdate";
    connect(&_respTimer, &QTimer::timeout, this, &DoSwUpdate::klcpResponseTimeout);
    connect(&_readyTimer, &QTimer::timeout, this, &DoSwUpdate::checkKlnBpReadyTimeout);
}

DoSwUpdate::~DoSwUpdate()
{
    delete _progBar;
}

void DoSwUpdate::onEntry(QEvent *event)
{
    qCDebug(doupd_d).noquote() << logPrefix("onEntry") << "type=" << (event ? int(event->type()) : 0);
    const TarnEvent *trigger = tarnEvent(event);
    if (!trigger)
        return;
    enterCommon(doupd_d());
    _unitIp = trigger->_ipAddr;
    klnBp = _session ? _session->klnBp : nullptr;
    if (klnBp)
        connect(klnBp, &KlnBp::sigResponseRcvd, this, &DoSwUpdate::responseFromDeviceRcvd);

    _blkIdx = 0;
    _retryCnt = 0;
    _lastBlk = false;
    updSt = 0;
    _swImage = trigger->_data;
    binSz = _swImage.size();
    qCDebug(doupd_d).noquote() << logPrefix("onEntry") << "binSz=" << binSz;
    _imgCrc = 0xFFFF;
    _imgCrcFinal = false;
    _unitChanged = false;
    _unit = unitcheck::named(unitidentity::ofImage());

    showStatus(tr("Erase program image ..."));
    progBarCreate(binSz, tr("Update software"));
    if (_mainWnd)
        _mainWnd->hideWebView();
    // The user agreed in a box, while which another unit may have come up here.
    checkUnitThen(&DoSwUpdate::eraseFirst);
}

void DoSwUpdate::checkUnitThen(void (DoSwUpdate::*next)(), bool resend)
{
    // Before a resend the unit is asked once per try: a comparison it leaves unanswered
    // counts as one more try without an answer.
    _check.start(
        klnBp, _unit,
        [this, next, resend](const QString &why) {
            if (why.isEmpty() && resend)
                (this->*next)();
            else if (why.isEmpty())
                // After a box the user answered: the unit may have restarted meanwhile.
                _held.start(klnBp, _session, _session ? _session->selectedMac : QString(),
                            [this, next](const QString &notHeld) {
                                if (notHeld.isEmpty())
                                    (this->*next)();
                                else
                                    loginNotHeld(notHeld);
                            });
            else if (_check.unitAnswered())
                refuseOtherUnit(why);
            else if (resend && ++_retryCnt <= maxRetries)
                checkUnitThen(next, true);
            else
                abortUpdate();
        },
        resend ? 1 : UnitCheck::maxTries);
}

void DoSwUpdate::resendErase()
{
    sendEraseRequest();
    showStatus(tr("Retry Erase program image ..."));
}

void DoSwUpdate::resendBlock()
{
    blockReply(true);
}

void DoSwUpdate::resendVerify()
{
    // The same length and the same finalised CRC as the first request.
    send(klcpBuildUpdVerifyCrc(_packet, uint32_t(binSz), _imgCrc), verifyTimeoutMs);
    qCDebug(doupd_d).noquote() << logPrefix("resendVerify") << "len=" << binSz << "crc=" << _imgCrc;
    showStatus(tr("Program image check CRC ..."));
}

void DoSwUpdate::eraseFirst()
{
    updSt = UPD_ERASE_IMG;
    sendEraseRequest();
}

void DoSwUpdate::refuseOtherUnit(const QString &what)
{
    qCCritical(doupd_d).noquote() << logPrefix("refuseOtherUnit") << "another unit answers:" << what;
    _unitChanged = true;
    stopSaying(tr("the dialer answering is not the one being updated (%1)").arg(what));
}

void DoSwUpdate::loginNotHeld(const QString &why)
{
    qCCritical(doupd_d).noquote() << logPrefix("loginNotHeld") << why;
    if (klnBp)
        klnBp->writeGate.revoke("the login is not known to be this Tarn's");
    stopSaying(why);
}

void DoSwUpdate::stopSaying(const QString &why)
{
    updSt = 0;
    _respTimer.stop();
    _readyTimer.stop();
    if (_mainWnd)
        _mainWnd->statusMessage(tr("Software update stopped: %1. Nothing more is sent to it.").arg(why), true, true);
    if (_progBar)
        _progBar->hide();
    if (_session)
        _session->locationValid = false;
    postEvent(StartNewDiscover);
}

void DoSwUpdate::onExit(QEvent *event)
{
    _check.stop();
    _held.stop();
    if (klnBp)
        disconnect(klnBp, &KlnBp::sigResponseRcvd, this, &DoSwUpdate::responseFromDeviceRcvd);
    // No further block goes out: an update left halfway is broken off, and the unit, never
    // told to activate the image, keeps the firmware it runs.
    _respTimer.stop();
    _readyTimer.stop();
    // The editing takes the unit over after the update; after the activation the unit
    // restarts. Any other way out lets the unit go.
    const TarnEvent *trigger = tarnEvent(event);
    const bool handedOn = trigger && trigger->_name == FinishedSwUpdate;
    if (!handedOn && updSt != UPD_ACTIVATE_IMG && !_unitChanged && klnBp)
        unitrelease::send(klnBp, altSettingsGetSchemaType(), _session);
    updSt = 0;
    exitCommon(doupd_d());
    if (_progBar)
        _progBar->deleteLater();
    _progBar = nullptr;
    if (_mainWnd)
        _mainWnd->showWebView();
}

void DoSwUpdate::progBarCreate(int max, const QString &title)
{
    if (_progBar)
        _progBar->deleteLater();
    _progBar = new QProgressBar;
    _progBar->setWindowTitle(QStringLiteral("%1 ...").arg(title));
    _progBar->setRange(0, max);
    // The main window stands in when no window is active yet, as is often so under X11.
    QWidget *reference = QApplication::activeWindow();
    if (!reference && _machine) {
        if (auto *mainWindow = qobject_cast<QWidget *>(_machine->parent()); mainWindow && mainWindow->isVisible())
            reference = mainWindow;
    }
    if (reference) {
        const QRect frame = reference->geometry();
        _progBar->resize((frame.right() - frame.left() + 1) / 2, 20);
        _progBar->show();
        qCDebug(doupd_d).noquote() << logPrefix("progBarCreate") << "min=" << _progBar->minimum()
                                   << "max=" << _progBar->maximum();
    }
}

void DoSwUpdate::progBarStep(int bytes)
{
    if (_progBar)
        _progBar->setValue(bytes == 0 ? _progBar->value() + 1 : bytes);
    // No events are run from here: the windows are served while the state waits for the
    // unit in the event loop. Run from here, the unit's answer to the block just sent would
    // be handled before the sender had returned, and the sender would then overwrite what
    // that answer had moved on to.
}

int DoSwUpdate::fillSendBlock(bool repeat)
{
    if (repeat) {
        if (++_retryCnt > maxRetries) {
            qCCritical(doupd_d).noquote() << logPrefix("fillSendBlock") << "UPD_WRITE_BLK failed, MAX Retry exceeded!";
            return 0;
        }
        // The block in flight again, the last one included.
        --_blkIdx;
        _lastBlk = false;
    } else {
        _retryCnt = 0;
    }
    const int offset = _blkIdx * int(KLCP_UPD_BLOCK_DATA);
    if (_lastBlk)
        return 3;
    int n = int(KLCP_UPD_BLOCK_DATA);
    if (offset + n >= binSz) {
        n = binSz - offset;
        _lastBlk = true;
    }
    ++_blkIdx;
    _updBlock.blockNr = uint16_t(_blkIdx);
    _updBlock.n = uint16_t(n);
    if (n > 0)
        memcpy(_updBlock.data, _swImage.constData() + offset, size_t(n));
    _updBlock.crc = Crc16X25(_updBlock.data, uint16_t(n));
    if (!repeat)
        _imgCrc = crc16X25Update(_updBlock.data, uint16_t(n), _imgCrc);
    qCDebug(doupd_d).noquote() << logPrefix("fillSendBlock") << "bix=" << offset << "#blk=" << _updBlock.blockNr
                               << "nb=" << n << "crc=" << _updBlock.crc;

    updSt = UPD_WRITE_BLK;
    send(klcpBuildUpdWriteBlk(_packet, &_updBlock), blockTimeoutMs);
    progBarStep(offset + n);
    return 2;
}

void DoSwUpdate::responseFromDeviceRcvd(uint8_t *data)
{
    const bool timedOut = data == nullptr;
    // While the unit is compared, no request is in flight: an answer now is a late one.
    if (!timedOut && _check.running())
        return;
    const uint8_t code = timedOut ? 0 : klcpGetResponseCode(data);
    if (!timedOut && answersAnEarlierStep(code)) {
        // The second answer to a request sent again: the answer awaited keeps its time-out.
        qCDebug(doupd_d).noquote() << logPrefix("responseFromDeviceRcvd") << "an earlier step's answer passed over, updSt="
                                   << updSt << "resp=" << code;
        return;
    }
    _respTimer.stop();
    // An answer after a time-out answers the request in flight: the check of the sockets
    // that the time-out started would send it again.
    _readyTimer.stop();
    switch (updSt) {
    case UPD_ERASE_IMG:
        if (timedOut) {
            if (++_retryCnt > maxRetries) {
                qCCritical(doupd_d).noquote() << logPrefix("responseFromDeviceRcvd")
                                              << "UPD_ERASE_IMG failed, MAX Retry exceeded!";
                abortUpdate();
                return;
            }
            checkUnitThen(&DoSwUpdate::resendErase, true);
            return;
        }
        _retryCnt = 0;
        if (code == RESP_UPD_ERASE_OK)
            qCDebug(doupd_d).noquote() << logPrefix("responseFromDeviceRcvd") << "UPD_ERASE_IMG, resp=" << code;
        else
            qCCritical(doupd_d).noquote() << logPrefix("responseFromDeviceRcvd") << "Error! UPD_ERASE_IMG, resp=" << code;
        showStatus(tr("Program image erased ..."));
        fillSendBlock(false); // sets the step itself
        return;
    case UPD_WRITE_BLK:
        if (!timedOut && code == RESP_UPD_WRITE_OK) {
            qCDebug(doupd_d).noquote() << logPrefix("responseFromDeviceRcvd") << "UPD_WRITE_BLK ok";
            blockReply(false);
        } else {
            if (!timedOut)
                qCCritical(doupd_d).noquote() << logPrefix("responseFromDeviceRcvd") << "UPD_WRITE_BLK fail";
            checkUnitThen(&DoSwUpdate::resendBlock, true);
        }
        return;
    case UPD_VERIFY_CRC:
        if (timedOut) {
            if (++_retryCnt > maxRetries) {
                qCCritical(doupd_d).noquote() << logPrefix("responseFromDeviceRcvd")
                                              << "CRC check failed, MAX Retry exceeded!";
                abortUpdate();
                return;
            }
            checkUnitThen(&DoSwUpdate::resendVerify, true);
            return;
        }
        _retryCnt = 0;
        updSt = 0;
        if (code == RESP_UPD_CRC_OK) {
            qCDebug(doupd_d).noquote() << logPrefix("responseFromDeviceRcvd") << "UPD_VERIFY_CRC ok";
            showStatus(tr("Program image CRC OK"));
            askActivation();
            return;
        }
        qCCritical(doupd_d).noquote() << logPrefix("responseFromDeviceRcvd") << "UPD_VERIFY_CRC, failed";
        if (_mainWnd)
            _mainWnd->showWarning(tr("CRC FAIL !"), tr("Programmed image CRC Failed !"));
        showStatus(tr("Program image CRC FAILED"));
        endUpdate();
        return;
    default:
        return; // nothing in flight, or the activation, which is not answered
    }
}

bool DoSwUpdate::answersAnEarlierStep(uint8_t code) const
{
    switch (updSt) {
    case UPD_WRITE_BLK:
        return code == RESP_UPD_ERASE_OK;
    case UPD_VERIFY_CRC:
        return code == RESP_UPD_ERASE_OK || code == RESP_UPD_WRITE_OK;
    default:
        return false;
    }
}

void DoSwUpdate::blockReply(bool repeat)
{
    showStatus(tr("Program image block %1 written").arg(_blkIdx));
    // fillSendBlock records the step of a block it sends before sending it; what it returns
    // is never written over the step afterwards.
    const int result = fillSendBlock(repeat);
    if (result == 3)
        sendVerifyRequest();
    else if (result == 0)
        abortUpdate();
}

void DoSwUpdate::sendEraseRequest()
{
    send(klcpBuildUpdEraseImg(_packet), eraseTimeoutMs);
}

void DoSwUpdate::sendVerifyRequest()
{
    // Finalised once: a request built again carries the same CRC.
    if (!_imgCrcFinal) {
        _imgCrc = crc16X25Final(_imgCrc);
        _imgCrcFinal = true;
    }
    const uint16_t length = klcpBuildUpdVerifyCrc(_packet, uint32_t(binSz), _imgCrc);
    qCDebug(doupd_d).noquote() << logPrefix("sendVerifyRequest") << "len=" << binSz << "crc=" << _imgCrc;
    showStatus(tr("Program image check CRC ..."));
    updSt = UPD_VERIFY_CRC;
    send(length, verifyTimeoutMs);
}

void DoSwUpdate::askActivation()
{
    if (klnBp)
        klnBp->writeGate.revoke("the update waits for the user");
    const bool yes = _mainWnd
        && _mainWnd->askYesNo(tr("CRC OK"), tr("Programmed image CRC OK     \nActivate the new software ?"));
    // The box runs an event loop of its own: the state may have been left meanwhile.
    if (!_session || _session->activeState != this)
        return;
    if (!yes) {
        endUpdate();
        return;
    }
    checkUnitThen(&DoSwUpdate::activate);
}

void DoSwUpdate::activate()
{
    updSt = UPD_ACTIVATE_IMG;
    qCDebug(doupd_d).noquote() << logPrefix("askActivation") << "Ok Activate new software";
    showStatus(tr("Activate new software version ..."));
    // The unit does not answer it: sent again until the restarted unit shows it took it.
    unitactivation::send(klnBp, _session);
    if (_progBar)
        _progBar->hide();
    postEvent(StartNewDiscover);
    if (_mainWnd) {
        _mainWnd->reloadWebView();
        _mainWnd->showWebView();
    }
}

void DoSwUpdate::abortUpdate()
{
    updSt = 0;
    if (_mainWnd)
        _mainWnd->showWarning(tr("Programming failed !"), tr("SW update failed due to communication error!"));
    showStatus(tr("Programming FAILED"));
    endUpdate();
}

void DoSwUpdate::endUpdate()
{
    updSt = 0;
    if (_progBar)
        _progBar->hide();
    postEvent(FinishedSwUpdate);
}

void DoSwUpdate::klcpResponseTimeout()
{
    qCDebug(doupd_d).noquote() << logPrefix("klcpResponseTimeout");
    // An answer that came in with the time-out is taken, not thrown away with the sockets;
    // when it was none, the timer, still running, fires again.
    if (klnBp && klnBp->bcstReceiver && klnBp->bcstReceiver->hasPendingDatagrams()) {
        klnBp->processReceiveData();
        return;
    }
    if (klnBp)
        klnBp->initialiseSockets();
    _readyTimer.start(TarnConfig::scaledMs(readyPollMs));
}

void DoSwUpdate::checkKlnBpReadyTimeout()
{
    qCDebug(doupd_d).noquote() << logPrefix("checkKlnBpReadyTimeout") << "updSt=" << updSt;
    if (klnBp && klnBp->socketsOk) {
        _readyTimer.stop();
        responseFromDeviceRcvd(nullptr);
        return;
    }
    _readyTimer.start(TarnConfig::scaledMs(readyPollMs));
}

void DoSwUpdate::send(uint16_t length, int timeoutMs)
{
    if (klnBp && length > 0 && !klnBp->writeGate.admits(klnBp->unitAddress)) {
        // A time-out ended the permit, and the answer came after it (the sockets were set up
        // anew meanwhile): the next request goes once the unit is compared again.
        _heldLength = length;
        _heldTimeoutMs = timeoutMs;
        checkUnitThen(&DoSwUpdate::sendHeld, true);
        return;
    }
    if (klnBp && length > 0)
        klnBp->sendMessage(_packet, length, false);
    _respTimer.start(TarnConfig::scaledMs(timeoutMs));
}

void DoSwUpdate::sendHeld()
{
    send(_heldLength, _heldTimeoutMs);
}

void DoSwUpdate::showStatus(const QString &text)
{
    if (_mainWnd)
        _mainWnd->statusMessage(text, false, true);
}

void DoSwUpdate::postEvent(const QString &name)
{
    post(name, true, doupd_d(), _unitIp);
}
