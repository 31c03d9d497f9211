#pragma once
#include "session/unitcounters.h"
// Logs in to the selected unit: reads its fixed settings into a fresh settings image,
// installs the schema table of its settings version, reads its system settings and claims
// its login flag, at once for a unit without password, else once the user's password has
// matched; then waits for the unit's answer to the claim. Once that answer is overdue the
// unit is read again at once and the claim repeated, so that the seconds in which another
// tool finds the unit free between the two stay as few as the time-outs allow.
#include "protocol/klcppacket.h"
#include "statemachine/login/loginguard.h"
#include "statemachine/login/unitcheck.h"
#include "statemachine/tarnstate.h"

#include <QPointer>
#include <QString>
#include <QTime>
#include <QTimer>

#include <cstdint>
#include <functional>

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
    // The password the user entered. The unit may have restarted with another password,
    // or as another unit, since its settings were read: so a try is compared with what the
    // unit holds when it is handed in. Its fixed and system settings are read again, and
    // the claim, when the password matches, carries them. Checking: the try went in, and
    // whenChecked gets its verdict: Accepted once the claim went out, Refused, or NotYet
    // when the login ended before the compare (another user holds the unit, it stopped
    // answering). Not compared: NotYet before the unit's system settings have arrived in
    // this visit and while another try or a claim is under way, TooEarly within the pause
    // that repeated wrong tries bring (LoginGuard).
    LoginTry tryPasswd(const QString &password, const std::function<void(LoginTry)> &whenChecked = {});
    // A choice of the unit that carries no password: the unit is read again as for a try;
    // one that asks for no password now is claimed (Accepted), one that asks for a password
    // gives NotYet (the password is wanted), and no wrong try is counted either way.
    LoginTry tryWithoutPasswd(const std::function<void(LoginTry)> &whenChecked = {});

public slots:
    // tryPasswd without a word back: true when the password went in to be compared.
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
    // The reply the state waits for; a settings reply of any other kind is ignored. With a
    // claim out, FixedSettings and SystemSettings read the unit again for its repeat.
    // Comparison: the claim waits for the unit's comparison (_resendCheck).
    enum class Awaiting { Nothing, FixedSettings, SystemSettings, Counters, Comparison };

    // The login's first request, once no release of the session before waits for its unit.
    void beginOnceLetGo();
    static constexpr int releaseWaitMs = 50;
    // Asks for the unit's fixed settings, with which every read of the unit starts.
    void askFixedSettings();
    void fixedSettingsRcvd(uint8_t *data);
    void systemSettingsRcvd(uint8_t *data);
    // Asks for the unit's counters before the first claim where the firmware gives them;
    // false when the claim goes without.
    bool readCountersBeforeClaim();
    void countersAtClaimRcvd(const uint8_t *data);
    // The unit's password, read again for the try under way, is compared with it.
    void compareTry();
    // The try under way gets its verdict, and the login has none left.
    void endTry(LoginTry verdict);
    // Writes 1 to loginActive and sends the claim: CMD_START_CONFIG for a unit above
    // settings version 2 unless putSystem, else PUT_SYSTEM. False when it cannot be built.
    bool claimLogin(bool commit, bool putSystem);
    // The claim built goes out (again), with its time-out; a try under way is accepted.
    void sendClaim();
    // The claim's answer is overdue: the unit is read again at once, compared with the unit
    // selected, for its login flag, and the claim goes again on that read (repeatClaim).
    void readFlagForRepeat();
    // The read's answer: the claim goes once more, whatever the flag says (flagSet for the log).
    void repeatClaim(bool flagSet);
    // The claim's answer is awaited (no read for its repeat is under way).
    bool awaitsClaimAnswer() const { return _waitLoginAck && _awaiting == Awaiting::Nothing; }
    // The claim built goes (again) once the unit answering is compared with the unit read.
    void claimOnceCompared();
    // Whether the claim's answer is awaited; the session knows it too, as the program's end
    // waits for it.
    void setClaimOut(bool out);
    // The program ends: the login asks the unit nothing more. The reply or time-out that
    // came ends it, and a claim the unit may have taken is let go.
    void endForExit(bool claimMayBeHeld);
    // Also when a logout came while the claim was out: the login ends as at the program's end.
    bool programEnds() const;
    void giveUpUnit();
    // Another unit answers at the selected one's address: nothing is claimed of it, and the
    // reason is said until the user searches or selects again.
    void refuseOtherUnit(const QString &what);
    // An awaited reply came: a resend armed by a time-out is dropped, and the time-out
    // count starts again, since the unit is answering.
    void replyArrived();
    void sendPacket();
    void showStatus(const QString &text);
    // The selection is refused for another tool's login: the reason stays on the status line,
    // beside the unit list's texts, until the user searches or selects again.
    void sayOtherUserLoggedIn();
    KLN_Login *login() const;

    QPointer<KlnBp> _klnBp;
    QString _unitIp;
    QString _unitKey; // whose guessing count applies (LoginGuard::unitKey)
    uint8_t _packet[KLCP_MAX_PACKET_SIZE] = {};
    quint16 _packetLen = 0;
    QString _unitPasswd;
    bool _passwdKnown = false; // the unit's system settings arrived in this visit
    bool _waitLoginAck = false;
    QTime _claimSentAt; // when this visit's claim first went out
    // How the claim was built (claimLogin), so that its repeat is built alike from the unit
    // read again; the claim goes once more at most.
    bool _claimCommit = false;
    bool _claimPutSystem = false;
    // The unit's counters, read right before the first claim: its login is this Tarn's from
    // the acknowledgement on while they show no restart since (firmware from 1.2.0 on).
    bool _countersAtClaimRead = false;
    UnitCounters _countersAtClaim;
    bool _claimRepeated = false;
    // A password try waits for the unit's settings, read again for it.
    bool _tryUnderWay = false;
    QString _triedPasswd;
    bool _triedNone = false; // the try carries no password
    std::function<void(LoginTry)> _whenChecked;
    Awaiting _awaiting = Awaiting::Nothing;
    QTimer _respTimer;
    QTimer _resendTimer;
    // A claim goes after a permit's end only once the unit answering is compared with the
    // unit read.
    UnitCheck _resendCheck;
    int nrTo = 0;
    quint64 _visit = 0; // entries and exits, so that a deferred start knows its visit
    LoginGuard _guard;
};
