#pragma once
// Logs in to the selected unit: reads its fixed settings into a fresh settings image,
// installs the schema table of its settings version, reads its system settings and claims
// its login flag, at once for a unit without password, else once the user's password has
// matched; then waits for the unit's answer to the claim.
#include "protocol/klcppacket.h"
#include "statemachine/login/loginguard.h"
#include "statemachine/tarnstate.h"

#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>

class KlnBp;
class KLN_Login;

class CheckLogin : public TarnState
{
    Q_OBJECT

public:
    explicit CheckLogin(QState *parent);
    ~CheckLogin() override;

    // The time-out of one unit response, before scaling.
    static constexpr int respTimeoutMs = 6000;

    void startRespTimer();
    void stopRespTimer();

    // The unit's system settings have arrived in this visit (the store holds them).
    bool systemSettingsKnown() const { return _passwdKnown; }
    // The unit's login flag is on its way (its answer decides between a session and "Other
    // user logged in"): until then the login cannot be left without leaving the flag set.
    bool claiming() const { return _waitLoginAck; }
    // verifyPasswd with the guard's verdict: a try within the pause after repeated wrong
    // ones is not compared (TooEarly), nor one before the unit's system settings have
    // arrived in this visit (NotYet).
    LoginTry tryPasswd(const QString &password);

public slots:
    // The password the user entered (from the web interface). True when it is the unit's
    // password, and the login flag has then been claimed. False, with nothing sent, for any
    // other text, while the unit's system settings have not arrived in this visit, and
    // within the pause that repeated wrong tries bring (LoginGuard).
    bool verifyPasswd(const QString &password);
    // The user asks for a temporary password: the machine moves to LoginTempPwd.
    void toTempLogin();

    void responseFromDeviceRcvd(uint8_t *data);
    void systemSettingsFromDeviceRcvd(uint8_t *data);
    void klResponseTimeout();
    void resendAfterRespTimeout();

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;

private:
    // The reply the state waits for; a settings reply of any other kind is ignored.
    enum class Awaiting { Nothing, FixedSettings, SystemSettings };

    void fixedSettingsRcvd(uint8_t *data);
    void systemSettingsRcvd(uint8_t *data);
    // Writes 1 to loginActive and sends the claim: CMD_START_CONFIG for a unit above
    // settings version 2 unless putSystem, else PUT_SYSTEM. False when it cannot be built.
    bool claimLogin(bool commit, bool putSystem);
    // Whether the claim's answer is awaited; the session knows it too, as the program's end
    // waits for it.
    void setClaimOut(bool out);
    // The program ends: the login asks the unit nothing more. The reply or time-out that
    // came ends it, and a claim the unit may have taken is let go.
    void endForExit(bool claimMayBeHeld);
    bool programEnds() const;
    void giveUpUnit();
    // An awaited reply came: a resend armed by a time-out is dropped, and the time-out
    // count starts again, since the unit is answering.
    void replyArrived();
    void sendPacket();
    void showStatus(const QString &text);
    KLN_Login *login() const;

    QPointer<KlnBp> _klnBp;
    QString _unitIp;
    QString _unitKey; // whose guessing count applies (LoginGuard::unitKey)
    uint8_t _packet[KLCP_MAX_PACKET_SIZE] = {};
    quint16 _packetLen = 0;
    QString _unitPasswd;
    bool _passwdKnown = false; // the unit's system settings arrived in this visit
    bool _waitLoginAck = false;
    Awaiting _awaiting = Awaiting::Nothing;
    QTimer _respTimer;
    QTimer _resendTimer;
    int nrTo = 0;
    LoginGuard _guard;
};
