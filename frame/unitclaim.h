#pragma once
// The claim on the units: one Tarn at a time on a machine works with them, whoever runs it.
// The units answer on one fixed port that every Tarn binds shared, so two of them would
// split the answers of a unit between them. The claim is a listening Unix socket under a
// fixed name in the abstract namespace: every user of the machine (of its network
// namespace) sees it, only one process can hold it, and it goes with that process, also
// when it crashes, so no stale claim is left behind.
#include <QObject>
#include <QString>

class QSocketNotifier;

class UnitClaim : public QObject
{
    Q_OBJECT
public:
    // Takes the claim when nobody holds it.
    explicit UnitClaim(QObject *parent = nullptr);
    ~UnitClaim() override;

    // Takes the claim when it is not held yet and nobody else holds it; true when held. Cheap:
    // one socket and a bind.
    bool take();

    bool held() const { return fd >= 0; }
    // Who holds it instead, as far as the system tells (process, its name and user): another
    // Tarn, or any program that took the name. Empty when held.
    QString holder() const { return otherHolder; }

private:
    // Later starts connect to learn the holder; their connections are closed at once.
    void dropKnocks();

    int fd = -1;
    QSocketNotifier *knocks = nullptr;
    QString otherHolder;
};
