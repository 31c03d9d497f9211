/*
 * Polls a reading through QTest::qWaitFor, which runs the event loop between tries, until it has
 * the wanted content or time runs out; either way the newest reading is returned, so callers check
 * it themselves.
 */
#include "tests/support/logwait.h"

#include <QFile>
#include <QTest>

#include <algorithm>

namespace tarntest {

bool holdsAll(const QByteArray &what, const QList<QByteArray> &texts)
{
    // True for an empty list, so waiting on no texts ends with the first reading.
    return std::all_of(texts.cbegin(), texts.cend(), [&](const QByteArray &text) { return what.contains(text); });
}

QByteArray readUntilItHolds(const std::function<QByteArray()> &read, const QList<QByteArray> &texts, int ms)
{
    QByteArray reading;
    [[maybe_unused]] const bool held = QTest::qWaitFor(
        [&] {
            reading = read();
            return holdsAll(reading, texts);
        },
        ms);
    return reading;
}

QByteArray readUntilItEndsWhole(const std::function<QByteArray()> &read, int ms)
{
    QByteArray reading;
    [[maybe_unused]] const bool whole = QTest::qWaitFor([&] { return (reading = read()).endsWith('\n'); }, ms);
    return reading;
}

QByteArray fileOnceItHolds(const QString &path, const QList<QByteArray> &texts, int ms)
{
    return readUntilItHolds(
        [&] {
            // Opened anew at each try, so a file created or replaced meanwhile is found.
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        },
        texts, ms);
}

} // namespace tarntest
