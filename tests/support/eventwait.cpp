#include "tests/support/eventwait.h"

#include <QCoreApplication>
#include <QTest>

namespace tarntest {

void runEventsPast(const QElapsedTimer &since, int ms)
{
    while (!since.hasExpired(ms))
        QTest::qWait(10);
    // Runs on while events keep coming: a timer the event loop holds back behind them still fires.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
}

void runEventsFor(int ms)
{
    QElapsedTimer since;
    since.start();
    runEventsPast(since, ms);
}

} // namespace tarntest
