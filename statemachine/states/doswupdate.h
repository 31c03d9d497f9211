#pragma once
// Programs a firmware image into the selected unit: erases its image area, writes the
// image in numbered 256-byte blocks (stop-and-wait, each with its CRC), asks the unit to
// check the CRC of the whole image and, when the user agrees, activates it. Each request
// is sent at most three times in a row. Ends with StartNewDiscover (activation sent) or
// FinishedSwUpdate (declined, CRC failure, communication failure). Left any other way (a
// logout, the end of the program, a search), it breaks the update off and lets the unit go.
#include "protocol/klcppacket.h"
#include "protocol/klcpupdate.h"
#include "statemachine/login/heldlogincheck.h"
#include "statemachine/login/unitcheck.h"
#include "statemachine/tarnstate.h"

#include <QByteArray>
#include <QPointer>
#include <QProgressBar>
#include <QString>
#include <QTimer>

#include <cstdint>

class KlnBp;

class DoSwUpdate : public TarnState
{
    Q_OBJECT

public:
    explicit DoSwUpdate(QState *parent);
    ~DoSwUpdate() override;

    // Reply periods before scaling, and the endpoint poll after a time-out.
    static constexpr int eraseTimeoutMs = 10000;
    static constexpr int blockTimeoutMs = 2000;
    static constexpr int verifyTimeoutMs = 5000;
    static constexpr int readyPollMs = 500;
    static constexpr int maxRetries = 2;

public slots:
    void responseFromDeviceRcvd(uint8_t *data);
    void klcpResponseTimeout();
    void checkKlnBpReadyTimeout();

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;

private:
    void progBarCreate(int max, const QString &title);
    void progBarStep(int bytes);
    // 2: a block was sent; 3: no block is left; 0: the block failed too often.
    int fillSendBlock(bool repeat);
    void blockReply(bool repeat);
    // A request sent again after its time-out can be answered twice, and the unit's answers
    // name their step only by their code: an erase or block answer while a later step waits
    // is such a second answer.
    bool answersAnEarlierStep(uint8_t code) const;
    void sendEraseRequest();
    void sendVerifyRequest();
    void askActivation();
    void abortUpdate();
    // Every request goes to the unit the update began with: asked for its fixed settings
    // after each box the user answered (before the first request and before the
    // activation), and before a request goes again (refused or unanswered, the unit may
    // have restarted as another); then `next` runs.
    void checkUnitThen(void (DoSwUpdate::*next)(), bool resend = false);
    void eraseFirst();
    void resendErase();
    void resendBlock();
    void resendVerify();
    void activate();
    // Another unit, or other hardware, answers: it gets nothing more, and the update ends.
    void refuseOtherUnit(const QString &what);
    // The login the update works under is not known to be this Tarn's any more: why.
    void loginNotHeld(const QString &why);
    // The update ends here, the user told why, and the unit list is searched again.
    void stopSaying(const QString &why);
    void endUpdate();
    // Sends the request in _packet and waits timeoutMs (before scaling) for its answer; once
    // the unit is compared again when the permit ended since the last request.
    void send(uint16_t length, int timeoutMs);
    void sendHeld();
    void showStatus(const QString &text);
    void postEvent(const QString &name);

    QPointer<KlnBp> klnBp;
    int updSt = 0;
    uint8_t _packet[KLCP_MAX_PACKET_SIZE] = {};
    QByteArray _swImage;
    KlcpUpdBlock _updBlock = {};
    int binSz = 0;
    uint16_t _imgCrc = 0xFFFF;
    bool _imgCrcFinal = false; // _imgCrc holds the finalised CRC of the whole image
    int _blkIdx = 0;
    bool _lastBlk = false;
    QTimer _respTimer;
    QTimer _readyTimer;
    int _retryCnt = 0;
    QPointer<QProgressBar> _progBar;
    QString _unitIp;
    UnitCheck _check;
    HeldLoginCheck _held; // after a box: the login still this Tarn's
    unitidentity::Identity _unit; // the unit the update began with
    bool _unitChanged = false;
    // The request in _packet that waits for the comparison.
    uint16_t _heldLength = 0;
    int _heldTimeoutMs = 0;
};
