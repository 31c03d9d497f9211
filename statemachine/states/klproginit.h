#pragma once
// Gives a unit whose settings are empty what it needs before its complete programming.
// A unit without fixed settings gets them: in production mode from the production
// parameters, else from the web interface (setFixed), after its own fixed settings were
// read. A unit whose fixed settings are in place but whose settings are empty has its fixed
// settings read first, so that the store knows its settings version. Either way the state
// then hands the unit on with ProgramFactorySettings. A request refused or unanswered is sent
// again; refused five times in a row, the state gives up with the reason on the status line.
#include "protocol/klcppacket.h"
#include "statemachine/tarnstate.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>

class KlnBp;
class SettingsToFromJson;

class KL_ProgInit : public TarnState
{
    Q_OBJECT

public:
    explicit KL_ProgInit(QState *parent);
    ~KL_ProgInit() override;

    // The delay of a resend after a time-out, before scaling, in ms.
    static constexpr int resendDelayMs = 2000;
    // RESP_NACK answers in a row that are still borne; one more ends the attempt.
    static constexpr int maxNacks = 4;

    // The body of PUT /settings/fixed. True when it was written into the store and
    // PUT_FIXED went to the unit; false, with nothing sent, when the body is refused or the
    // request cannot be built.
    bool setFixed(const QByteArray &json);

    void startResponseTimer();
    void stopResponseTimer();

    // The fixed-settings step awaited: GET_FIXED (1), PUT_FIXED (11) or none (0).
    int setState = 0;

public slots:
    void responseFromDeviceRcvd(uint8_t *data);
    void dataFromDeviceRcvd(uint8_t *data);
    void klResponseTimeout();
    void resendAfterRespTimeout();

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;

private:
    bool allowEditFixed() const;
    bool productionMode() const;
    void showStatus(const QString &text);
    // Builds the frame into _packet and sends it; false (logged) when it is invalid.
    bool sendFrame(const QByteArray &frame, const char *errorText);
    void storeFixedReply(const uint8_t *data);
    void programProductionFixed();
    // The request in _packet was refused once more.
    void requestRefused();

    QPointer<KlnBp> _klnBp;
    QString _unitIp;
    SettingsToFromJson *_settingsToFromJson = nullptr;
    bool _fixedEntry = false;
    quint8 _nackCount = 0;
    quint16 _packetLen = 0;
    uint8_t _packet[KLCP_MAX_PACKET_SIZE] = {};
    QTimer _responseTimer;
    QTimer _resendTimer;
};
