#pragma once
// The LAN's weather on the simulated unit's wire: every datagram, to the unit and from it,
// is lost with a set chance, delayed by 0 to a set number of ms (so datagrams overtake each
// other) and doubled with a set chance, the copy delayed on its own. It sits at the unit's
// sockets, below everything the unit does: what it reports received is what came through,
// and its answers leave into the same weather. Each direction draws from a generator of its
// own, seeded from one number, so a run meets the same losses, delays and copies in the
// same order of datagrams again.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <random>

class SimUnitWeather : public QObject
{
    Q_OBJECT

public:
    enum class Direction { ToUnit, FromUnit };

    struct Conditions
    {
        double lossPercent = 0;
        int maxDelayMs = 0;
        double doublePercent = 0;
        quint32 seed = 0;
    };

    explicit SimUnitWeather(std::function<void(const QString &)> report, QObject *parent = nullptr);

    // Calm (nothing lost, delayed or doubled) until set.
    void set(const Conditions &conditions);
    void calm() { set(Conditions()); }
    bool isCalm() const;
    // Hands the datagram on as the weather lets it through: not at all, once or twice, at
    // once (calm) or later. The deliveries may come in another order than the datagrams.
    // The bytes only name the datagram in the report of a loss or a copy.
    void carry(Direction direction, const QByteArray &bytes, const std::function<void()> &deliver);

    // "weather <loss %> <max delay ms> <double %> <seed>" or "weather off" (the words after
    // the command); false and *error when a value is out of range.
    static bool parse(const QStringList &words, Conditions *conditions, QString *error);

private:
    std::function<void(const QString &)> report;
    Conditions now;
    std::mt19937 toUnit;
    std::mt19937 fromUnit;
    quint64 carried[2] = {0, 0};
};
