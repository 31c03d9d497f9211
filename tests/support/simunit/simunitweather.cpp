/*
 * Decides by seeded random draws whether a datagram's delivery callback runs at once, later, twice
 * or not at all. parse() turns command words into Conditions without touching an object; set()
 * takes them and starts both generators and the datagram numbers anew, and carry() reads them for
 * each datagram. Deliveries that wait sit in single-shot timers, so they need a running event
 * loop.
 */
#include "simunitweather.h"

#include <QByteArray>
#include <QStringList>
#include <QTimer>

SimUnitWeather::SimUnitWeather(std::function<void(const QString &)> reportLine, QObject *parent)
    : QObject(parent)
    , report(std::move(reportLine))
{
}

void SimUnitWeather::set(const Conditions &conditions)
{
    now = conditions;
    // One seed, two streams: the draws of one direction do not depend on the traffic of the other.
    std::seed_seq toUnitSeed{conditions.seed, 1u};
    std::seed_seq fromUnitSeed{conditions.seed, 2u};
    toUnit.seed(toUnitSeed);
    fromUnit.seed(fromUnitSeed);
    // The numbers in the reports start again at 1 together with the draws. Timers already running
    // are left alone and still deliver.
    carried[0] = carried[1] = 0;
}

bool SimUnitWeather::isCalm() const
{
    return now.lossPercent <= 0 && now.maxDelayMs <= 0 && now.doublePercent <= 0;
}

void SimUnitWeather::carry(Direction direction, const QByteArray &bytes, const std::function<void()> &deliver)
{
    // Calm weather takes no draw and no number, and delivers before the call returns.
    if (isCalm()) {
        deliver();
        return;
    }
    std::mt19937 &draw = direction == Direction::ToUnit ? toUnit : fromUnit;
    const QString way = direction == Direction::ToUnit ? QStringLiteral("in") : QStringLiteral("out");
    const quint64 number = ++carried[direction == Direction::ToUnit ? 0 : 1];
    // Every datagram takes the same draws, in the same order, whatever becomes of it.
    std::uniform_real_distribution<double> percent(0.0, 100.0);
    // Both bounds are included: 20 gives 0 to 20 ms. The distribution needs an upper bound not
    // below the lower one, hence the max.
    std::uniform_int_distribution<int> delay(0, std::max(0, now.maxDelayMs));
    const bool lost = percent(draw) < now.lossPercent;
    const bool doubled = percent(draw) < now.doublePercent;
    const int firstMs = delay(draw);
    const int copyMs = delay(draw);
    if (lost) {
        report(QStringLiteral("weather %1 %2 lost %3").arg(way).arg(number).arg(QString::fromLatin1(bytes.toHex())));
        return;
    }
    // Even a delay of 0 ms goes through the event loop. With this object as context, a delivery
    // still waiting is dropped when the object is destroyed.
    QTimer::singleShot(firstMs, Qt::PreciseTimer, this, deliver);
    if (doubled) {
        report(QStringLiteral("weather %1 %2 doubled %3").arg(way).arg(number).arg(QString::fromLatin1(bytes.toHex())));
        QTimer::singleShot(copyMs, Qt::PreciseTimer, this, deliver);
    }
}

bool SimUnitWeather::parse(const QStringList &words, Conditions *conditions, QString *error)
{
    if (words.size() == 1 && words.first() == QLatin1String("off")) {
        *conditions = Conditions();
        return true;
    }
    // The flags start as false, so a wrong number of words fails the same check as a word that is
    // no number. The caller's conditions stay untouched on an error.
    bool lossOk = false, delayOk = false, doubleOk = false, seedOk = false;
    Conditions read;
    if (words.size() == 4) {
        read.lossPercent = words.at(0).toDouble(&lossOk);
        read.maxDelayMs = words.at(1).toInt(&delayOk);
        read.doublePercent = words.at(2).toDouble(&doubleOk);
        read.seed = words.at(3).toUInt(&seedOk);
    }
    if (!lossOk || !delayOk || !doubleOk || !seedOk || read.lossPercent < 0 || read.lossPercent > 100
        || read.maxDelayMs < 0 || read.maxDelayMs > 60000 || read.doublePercent < 0 || read.doublePercent > 100) {
        *error = QStringLiteral("weather takes a loss in %, a longest delay in ms (up to 60000), a doubling in % "
                                "and a seed, or off");
        return false;
    }
    *conditions = read;
    return true;
}
