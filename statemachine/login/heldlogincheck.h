#pragma once
// Right before a road writes again after a wait (a box the user answered, which may take
// minutes), the unit's counters tell whether the login it works under is still this Tarn's:
// a unit that restarted meanwhile (a power dip) holds none, and a flag it holds now may be
// another tool's. An answer that cannot tell is asked once more; then the write does not go.
#include "statemachine/requests/unitask.h"

#include <QObject>
#include <QString>

#include <functional>

class KlnBp;
class UnitSession;

class HeldLoginCheck : public QObject
{
    Q_OBJECT

public:
    explicit HeldLoginCheck(QObject *parent = nullptr);

    // verdict(empty): the write may go (the login stands, or nothing could ever tell:
    // firmware without counters, no counters read at the login); else why not. Comes later,
    // never within the call.
    using Verdict = std::function<void(const QString &why)>;
    void start(KlnBp *endpoint, UnitSession *session, const QString &mac, Verdict verdict);
    void stop();

private:
    void ask();
    void finish(const QString &why);

    UnitAsk counters;
    KlnBp *endpoint = nullptr;
    UnitSession *session = nullptr;
    QString mac;
    Verdict verdict;
    bool askedAgain = false;
    int generation = 0;
};
