#pragma once
// How a road obtains the endpoint's permit to write the unit (UnitWriteGate): the unit's
// fixed settings, asked right before, compared with the unit the road works with. A road
// that asks for them in its own flow hands the answer to confirm(); one that has nothing
// in flight uses UnitCheck, which asks and compares by itself.
#include "statemachine/editing/unitidentity.h"

#include <QHostAddress>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

class KlnBp;

namespace unitcheck {

// What names a unit and the hardware it runs on: the identity without the settings version,
// which a unit's own firmware may change.
unitidentity::Identity named(const unitidentity::Identity &unit);

// Compares a GET_FIXED reply (validated, unscrambled) with the unit: when it is that unit
// the endpoint may write to its address (the permit), else the permit ends. What differs,
// as unitidentity::changes says it; empty when it is the unit.
QString confirm(KlnBp *endpoint, const uint8_t *fixedReply, const unitidentity::Identity &unit);
// The same for a unit that may be any of these (one whose fixed settings a programming
// wrote); what differs from the first when it is none of them.
QString confirm(KlnBp *endpoint, const uint8_t *fixedReply, const QList<unitidentity::Identity> &units);

// The same for the unit selected from the list, known by its MAC address and serial number
// (an empty serial is not compared).
QString confirmSelected(KlnBp *endpoint, const uint8_t *fixedReply, const QString &mac, const QString &serial);

// Whether a GET_SYSTEM reply (validated, unscrambled) says the unit's login flag is clear.
// When it does, the endpoint may write to the unit compared without a login of this Tarn's
// until its permit ends or a frame restarts the unit: the road that claims nothing writes
// on this reading, read right before.
bool flagReadClear(KlnBp *endpoint, const uint8_t *systemReply);

} // namespace unitcheck

class UnitCheck : public QObject
{
    Q_OBJECT

public:
    // Requests sent before the unit counts as not answering.
    static constexpr int maxTries = 3;

    explicit UnitCheck(QObject *parent = nullptr);
    ~UnitCheck() override;

    // Empty once the permit is granted, else why not (another unit answers, or none).
    using Verdict = std::function<void(const QString &why)>;
    // Asks the unit at the endpoint's address for its fixed settings and compares them with
    // `unit`; a check under way is dropped. The verdict comes later, never within the call.
    // Each request waits a response time-out, or waitMs when given.
    void start(KlnBp *endpoint, const unitidentity::Identity &unit, Verdict verdict, int requests = maxTries,
               int waitMs = 0);
    // The same for a unit that may be any of these.
    void start(KlnBp *endpoint, const QList<unitidentity::Identity> &units, Verdict verdict, int requests = maxTries,
               int waitMs = 0);
    void stop();
    bool running() const { return bool(verdict); }
    // The last check got an answer (a verdict without one: the unit did not answer).
    bool unitAnswered() const { return answered; }

private:
    void ask();
    void settingsRcvd(uint8_t *data);
    void timedOut();
    void finish(const QString &why);

    QPointer<KlnBp> endpoint;
    QHostAddress address; // the unit asked
    QList<unitidentity::Identity> units;
    Verdict verdict;
    QTimer timer;
    QMetaObject::Connection replies;
    int tries = 0;
    int maxRequests = maxTries;
    int wait = 0;
    bool answered = false;
    quint64 generation = 0;
};
