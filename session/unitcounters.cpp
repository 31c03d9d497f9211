#include "session/unitcounters.h"

#include "protocol/klcppacket.h"
#include "protocol/klcpstatuskeyval.h"

#include <ctime>

namespace {

constexpr uint16_t powerFailuresKey = 4002;
constexpr uint16_t firstResetCountKey = 5003;
constexpr uint16_t minutesKey = 7001;

// The size of each counter pair's value as the status table gives it; 0 for a key that
// has no place in the answer.
unsigned valueSize(uint16_t key)
{
    switch (key) {
    case 4003:
    case 4004:
    case 5001:
    case 5002:
        return 1;
    case powerFailuresKey:
    case minutesKey:
        return 4;
    default:
        return key >= firstResetCountKey && key < firstResetCountKey + 8 ? 4 : 0;
    }
}

quint32 bigEndian(const uint8_t *p, unsigned size)
{
    quint32 value = 0;
    for (unsigned i = 0; i < size; ++i)
        value = (value << 8) | p[i];
    return value;
}

} // namespace

namespace unitcounters {

bool fromReply(const uint8_t *reply, qint64 readAtMs, UnitCounters *counters)
{
    if (!reply || !counters || klcpGetType(reply) != TP_ALL_STATUS || klcpGetAllStatusKind(reply) != ALLSTAT_COUNTERS_GET)
        return false;
    const uint8_t *packetEnd = klcpPacketEnd(reply);
    if (!packetEnd)
        return false;
    const uint8_t *end = packetEnd - 1; // the checksum
    UnitCounters read;
    read.readAtMs = readAtMs;
    // Every counter that tells a restart must be there, once.
    unsigned seen = 0;
    const unsigned all = (1u << 10) - 1;
    const uint8_t *p = reply + KLCP_HEADER_SIZE;
    while (p < end) {
        if (end - p < 2)
            return false;
        const uint16_t key = uint16_t((p[0] << 8) | p[1]);
        const unsigned size = valueSize(key);
        p += 2;
        if (size == 0 || unsigned(end - p) < size)
            return false;
        const quint32 value = bigEndian(p, size);
        p += size;
        unsigned bit = 0;
        if (key == powerFailuresKey) {
            read.powerFailures = value;
            bit = 1u << 0;
        } else if (key == minutesKey) {
            read.minutesSinceStart = value;
            bit = 1u << 1;
        } else if (key >= firstResetCountKey) {
            read.resetsByReason[size_t(key - firstResetCountKey)] = value;
            bit = 1u << (2 + key - firstResetCountKey);
        }
        if (seen & bit)
            return false;
        seen |= bit;
    }
    if (seen != all)
        return false;
    *counters = read;
    return true;
}

Evidence between(const UnitCounters &then, const UnitCounters *now)
{
    if (!now || now->readAtMs < then.readAtMs)
        return Evidence::CannotTell;
    if (now->powerFailures != then.powerFailures || now->resetsByReason != then.resetsByReason)
        return Evidence::Restarted;
    const qint64 elapsedMs = now->readAtMs - then.readAtMs;
    if (now->minutesSinceStart < then.minutesSinceStart) {
        // A late copy of an answer the LAN held back may count a minute less than the newest,
        // within a minute; a restart begins again at 0.
        const bool lateCopy = then.minutesSinceStart - now->minutesSinceStart == 1 && elapsedMs < 60000;
        return lateCopy ? Evidence::CannotTell : Evidence::Restarted;
    }
    // The unit counts whole minutes on a clock of its own, which may run a little slow: one
    // less than the time between the readings gives, as the minute may have turned just
    // before the first.
    const qint64 fewest = (elapsedMs - elapsedMs / 50) / 60000 - 1;
    return qint64(now->minutesSinceStart - then.minutesSinceStart) < fewest ? Evidence::Restarted
                                                                            : Evidence::NotRestarted;
}

qint64 nowMs()
{
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

QByteArray request()
{
    uint8_t packet[KLCP_MAX_PACKET_SIZE] = {};
    const uint16_t length = klcpKeyValPutStatusCounters(packet, 0);
    return QByteArray(reinterpret_cast<const char *>(packet), length);
}

bool isReply(const uint8_t *reply)
{
    return reply && klcpGetType(reply) == TP_ALL_STATUS && klcpGetAllStatusKind(reply) == ALLSTAT_COUNTERS_GET;
}

bool isRequest(const QByteArray &plain)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(plain.constData());
    return plain.size() >= int(KLCP_MIN_PACKET_SIZE) && klcpGetType(bytes) == TP_ALL_STATUS
        && klcpGetAllStatusKind(bytes) == ALLSTAT_COUNTERS_GET;
}

} // namespace unitcounters
