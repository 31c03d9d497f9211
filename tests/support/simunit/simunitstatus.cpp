/*
 * Answers status requests with made-up values that follow from a running answer number, and
 * counters requests with state that restarts and the clock change. All kinds go through answer(),
 * which takes the next number, builds the packet and reports both, so a test can work out the
 * expected values from the report.
 */
#include "simunitstatus.h"
#include "simunitstatusvalues.h"

#include "protocol/klcpallstatus.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpstatuskeyval.h"

#include <utility>

namespace {

// Writes the counters in table order, each as one byte or four by its size. A leftOut of 0 omits
// nothing, as no counter has that key.
uint16_t buildCounters(uint8_t *buf, const simstatus::RunCounters &run, uint16_t leftOut)
{
    uint8_t *p = klcpBeginPacket(buf, TP_ALL_STATUS);
    *p++ = ALLSTAT_COUNTERS_GET;
    unsigned runLength = KLCP_HEADER_SIZE;
    for (int i = 0; i < simstatus::counterCount; ++i) {
        const simstatus::Counter &c = simstatus::counters[i];
        if (c.key == leftOut)
            continue;
        p = c.size == 1 ? klcpPutStatusKeyU8(p, c.key, uint8_t(simstatus::counter(run, i)), &runLength)
                        : klcpPutStatusKeyU32(p, c.key, simstatus::counter(run, i), &runLength);
    }
    return klcpFinishPacket(buf, p, runLength);
}

} // namespace

SimUnitStatus::SimUnitStatus(std::function<void(const QString &)> reportLine)
    : report(std::move(reportLine))
{
    // The clock must run from construction, because counters() reads it even if no restart was
    // ever reported.
    sinceStart.start();
}

void SimUnitStatus::restarted(bool powerCut, simstatus::ResetReason reason)
{
    if (powerCut) {
        ++run.powerFailures;
    } else {
        ++run.resets[reason];
        // The old current reason must move to last before it is overwritten. From the initial
        // state, a ResetPeriodic raises resets[1] from 2 to 3 and leaves last 2, current 1. A
        // power cut touches neither reason.
        run.lastReason = run.currentReason;
        run.currentReason = uint8_t(reason);
    }
    minutesAtStart = 0;
    sinceStart.restart();
}

void SimUnitStatus::setMinutesSinceStart(uint32_t minutes)
{
    minutesAtStart = minutes;
    // Restarting the clock keeps time already run from being added on top: set to 90, the counter
    // reads 92 after two and a half minutes.
    sinceStart.restart();
}

void SimUnitStatus::leaveOutOnce(uint16_t key)
{
    leftOutOnce = key;
}

const simstatus::RunCounters &SimUnitStatus::counters()
{
    // Minutes are brought up to date only here, in whole minutes, so read them through this method
    // and not from run.
    run.minutes = minutesAtStart + uint32_t(sinceStart.elapsed() / 60000);
    return run;
}

void SimUnitStatus::addHandlers(SimUnitDispatcher &dispatcher)
{
    for (const uint8_t kind : {ALLSTAT_GET, ALLSTAT_IOCHANNEL_GET, ALLSTAT_SYSERRORS_GET, ALLSTAT_GSMINFO_GET,
                               ALLSTAT_COUNTERS_GET})
        dispatcher.add(TP_ALL_STATUS, kind, [this, kind](const SimRequest &) { return answer(kind); });
}

SimReplies SimUnitStatus::answer(uint8_t kind)
{
    // One number serves all kinds, so a counters request also moves the values of the next channel
    // answer on. The first answer is 1, where channel 2 has the value 102.
    const int n = ++answers;
    IoChannelStatus channels[KLCP_IO_CHANNELS];
    for (int c = 0; c < int(KLCP_IO_CHANNELS); ++c)
        channels[c] = simstatus::channel(n, c);
    const SysErrorStatus errors = simstatus::errors(n);
    const GsmInfoStatus gsm = simstatus::gsm(n);

    uint8_t buf[KLCP_MAX_PACKET_SIZE] = {};
    uint16_t length = 0;
    switch (kind) {
    case ALLSTAT_GET:
        length = klcpPutAllStatus(buf, channels, &errors, &gsm, 0);
        break;
    case ALLSTAT_IOCHANNEL_GET:
        length = klcpKeyValPutIoChannelRecords(buf, channels, 0);
        break;
    case ALLSTAT_SYSERRORS_GET:
        length = klcpKeyValPutSysErrorRecord(buf, &errors, 0);
        break;
    case ALLSTAT_GSMINFO_GET:
        length = klcpKeyValPutGsmInfoRecord(buf, &gsm, 0);
        break;
    default:
        // Only the counters kind gets here, as no other is registered. The exchange clears the key
        // as it is used, so other status requests in between do not use it up.
        length = buildCounters(buf, counters(), std::exchange(leftOutOnce, uint16_t(0)));
        break;
    }
    report(QStringLiteral("status %1 %2").arg(kind).arg(n));
    return {QByteArray(reinterpret_cast<const char *>(buf), length)};
}
