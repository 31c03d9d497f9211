#pragma once
// Deployment settings of Tarn, kept in one place. Each has a default value and can be
// replaced through an environment variable (named beside it) or, in tests, a setter.
#include <QString>
#include <QStringList>

namespace TarnConfig {

// Host of the maker's download server, with a port when it needs one (TARN_DOWNLOAD_HOST).
// Tests point it at a server on loopback.
QString downloadHost();
void setDownloadHost(const QString &host);

// Destination of the unit discovery broadcast, default "255.255.255.255"
// (TARN_BROADCAST_ADDRESS). Tests point it at a loopback address.
QString broadcastAddress();
void setBroadcastAddress(const QString &address);

// Factor applied to the timers the program waits on for seconds (TARN_TIMER_SCALE,
// default 1.0). Tests scale them down so failure paths stay fast.
double timerScale();
void setTimerScale(double factor);
// A timer interval in milliseconds after scaling; never below 1 ms for a positive interval.
int scaledMs(int ms);

// Accepted forms of the hidden command-line access code (TARN_ACCESS_CODES, separated by ",").
QStringList accessCodes();
void setAccessCodes(const QStringList &codes);

// Largest request body the local HTTP server accepts, in bytes (TARN_HTTP_MAX_BODY).
qint64 httpMaxBodySize();
void setHttpMaxBodySize(qint64 bytes);

// Size limit of the log file in bytes (TARN_LOG_MAX_BYTES, default 32 MiB, at least 4 KiB):
// past it the older half of the log gives way, and at most this much is copied at a start.
qint64 logFileMaxBytes();
void setLogFileMaxBytes(qint64 bytes);

// Total size cap of the unit log archive "KLx-Logs" in bytes (TARN_UNIT_LOG_ARCHIVE_MAX_BYTES,
// default 64 MiB, at least 8 MiB so that the newest copy of a unit's log always fits): past
// it the oldest copies go.
qint64 unitLogArchiveMaxBytes();
void setUnitLogArchiveMaxBytes(qint64 bytes);

// TCP port of the local HTTP server, which the web view loads: 8888. Tests move it to a
// port of their own; 0 lets the system choose one when the server listens.
quint16 httpPort();
void setHttpPort(quint16 port);

// Seed of the unit protocol's scrambler and of stored login passwords; it must match the
// units' firmware (TARN_SCRAMBLE_SEED, decimal or 0x-hexadecimal, 0 to 65535; default
// KLCP_DEFAULT_SCRAMBLE_SEED). An unusable value is logged and the default kept. The
// program hands it to the codec at start.
quint16 scrambleSeed();

// Forget every setter override (tests).
void resetOverrides();

} // namespace TarnConfig
