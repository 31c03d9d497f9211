#pragma once
// The login with a temporary code, for a user who does not know the unit's password: a new
// 8-digit code goes to the unit (CMD_SEND_TEMPPWD), which passes it on to its user, and the
// login succeeds when the user hands the same code in through the web interface.
#include "protocol/klcppacket.h"
#include "statemachine/login/loginguard.h"
#include "statemachine/login/unitcheck.h"
#include "statemachine/requests/unitask.h"
#include "statemachine/tarnstate.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

class KlnBp;

class LoginTempPwd : public TarnState
{
    Q_OBJECT

public:
    explicit LoginTempPwd(QState *parent);
    ~LoginTempPwd() override;

    // The letter form of the current code; empty outside a visit. It gives the code away,
    // so it is as secret as the code itself.
    QString userTcode() const { return _userTcode; }
    // The unit's flag was read clear in this visit and the code went on its way to the unit.
    bool codeSent() const { return _codeSent; }

public slots:
    // The code the user entered (from the web interface). True when it is the code of this
    // visit; the login then goes on to the firmware check. A wrong code changes nothing
    // and the code stays valid until the state is left. Repeated wrong codes bring a pause
    // within which no code is compared (LoginGuard).
    // The session opens only once the unit's login flag is read clear again: a tool that
    // logged in meanwhile keeps the unit (the login then ends as another user's).
    bool verifyTempPasswd(const QString &code);
    // verifyTempPasswd with the guard's verdict. With whenChecked, a right code comes to
    // Checking, and whenChecked gets Accepted once the flag was read clear, else NotYet (the
    // unit is another user's, or did not answer).
    LoginTry tryTempPasswd(const QString &code, const std::function<void(LoginTry)> &whenChecked = {});

    void responseFromDeviceRcvd(uint8_t *data);

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;

private:
    // The code goes only to the unit selected: one that came up in its place while the user
    // chose this road is written nothing, and the login ends.
    void unitChecked(const QString &why);
    void sendCode();
    // The unit did not take the code: the login ends, with the reason.
    void codeNotTaken(const QString &why);
    // Reads the unit's login flag (compared first): whenClear runs while no tool holds it;
    // else the login ends as another user's, or as a unit given up at step.
    void readFlagThen(const QString &step, std::function<void()> whenClear, std::function<void()> whenNot = {});

    QPointer<KlnBp> _klnBp;
    uint8_t _packet[KLCP_MAX_PACKET_SIZE] = {};
    QString _tempPasswd;
    QString _userTcode;
    QString _unitIp;
    QString _unitKey; // whose guessing count applies (LoginGuard::unitKey)
    uint16_t _packetLen = 0;
    bool _codeSent = false;
    LoginGuard _guard;
    UnitCheck _check;
    UnitAsk _ask; // the code, until the unit has it
    UnitAsk _flagRead;
};
