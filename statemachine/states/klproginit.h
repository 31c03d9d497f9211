#pragma once
// Gives a unit whose settings are empty what it needs before its complete programming.
// A unit without fixed settings gets them: in production mode from the production
// parameters, else from the web interface (setFixed), after its own fixed settings were
// read. A unit whose fixed settings are in place but whose settings are empty has its fixed
// settings read first, so that the store knows its settings version. Either way the state
// then hands the unit on with ProgramFactorySettings. Each request goes through the
// programming engine: refused or unanswered it is sent again, within the engine's bounds;
// past them the state gives up with the reason on the status line.
#include "protocol/klcppacket.h"
#include "statemachine/editing/unitidentity.h"
#include "statemachine/programming/programmingengine.h"
#include "statemachine/tarnstate.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>

#include "session/programmingstate.h"

class DiscoverKLNs;
class KlnBp;
class SettingsToFromJson;

class KL_ProgInit : public TarnState, public ProgrammingState
{
    Q_OBJECT

public:
    explicit KL_ProgInit(QState *parent);
    ~KL_ProgInit() override;

    // While a request is in flight; not while the state waits for the user's fixed settings.
    bool programmingUnderWay() const override { return _engine.running(); }
    QString heldIfBrokenOff() const override { return _engine.heldIfBrokenOff(); }

    // The body of PUT /settings/fixed. True when it was written into the store and
    // PUT_FIXED went to the unit; false, with nothing sent, when the body is refused or the
    // request cannot be built.
    bool setFixed(const QByteArray &json);

    // The fixed-settings step awaited: GET_FIXED (1), PUT_FIXED (11) or none (0).
    int setState = 0;

public slots:
    void responseFromDeviceRcvd(uint8_t *data);
    void dataFromDeviceRcvd(uint8_t *data);

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;

private:
    bool allowEditFixed() const;
    bool productionMode() const;
    void showStatus(const QString &text);
    // Sends the request through the programming engine; false (logged) when it is invalid.
    bool sendFrame(const QByteArray &frame, const char *errorText);
    bool sendFrames(const QList<QByteArray> &frames, const char *errorText);
    DiscoverKLNs *discover() const;
    // The unit as the programming that follows compares it: as read, or as the fixed
    // settings it took made it.
    unitidentity::Identity unitRead() const;
    void rememberUnitRead();
    // The unit answered the request in flight, or sent its fixed settings unasked.
    void requestAnswered(const QByteArray &frame, const uint8_t *reply);
    // The unit answering was confirmed: the fixed settings may go.
    void writeOnEmptyUnit();
    void fixedSettingsRcvd(const uint8_t *data);
    void storeFixedReply(const uint8_t *data);
    void programProductionFixed();
    // A production run's pass opens with the unit's fixed settings: the run's unit as the
    // run found it, or as its identity made it, lets the pass go on; any other ends the run.
    void productionUnitAnswers(const uint8_t *reply);
    // A unit without an identity answers after the identity went out unanswered: it is the
    // run's unit only when it offers itself with the run's MAC address, as the unit selected
    // did. It is asked (a discovery of its address alone) before anything is sent again.
    void askWhichUnitAnswers();
    void unitOffered(const QString &ip, const QString &mac);
    void offerAwaitedTimedOut();
    void productionRefused(const QString &why);
    void requestFailed(const QString &why);

    QPointer<KlnBp> _klnBp;
    QString _unitIp;
    SettingsToFromJson *_settingsToFromJson = nullptr;
    bool _fixedEntry = false;
    bool _fixedRead = false; // the unit's own fixed settings are in the store
    // A production run: the unit as it answered first, and as the run's identity makes it;
    // whether PUT_FIXED went out (to that unit, or, unanswered, to whichever took it).
    unitidentity::Identity _runStart;
    unitidentity::Identity _runIdentity;
    bool _putSent = false;
    bool _offerAwaited = false;
    bool _offerConfirmed = false; // the unit answering offered itself as the run's unit
    int _offerChecks = 0;
    QTimer _offerTimer;
    ProgrammingEngine _engine;
};
