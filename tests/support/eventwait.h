#pragma once
// Letting this process's own timers run for a while. A plain QTest::qWait(ms) can end without
// running the event loop once after its deadline: on a loaded machine its last sleep may
// outlast the deadline, and a timer that fell due meanwhile has then not fired yet.
#include <QElapsedTimer>

namespace tarntest {

// Runs the event loop until since is ms old, then runs what is due once more: every timer
// due by then has fired when it returns.
void runEventsPast(const QElapsedTimer &since, int ms);
// The same from now on: lets ms pass with this process's timers running.
void runEventsFor(int ms);

} // namespace tarntest
