/*
 * Resolves the deployment settings at each call and caches nothing: an override held in this file
 * wins, then the environment variable, then the built-in default. Two settings take a shorter
 * path: the HTTP port has no variable and the scramble seed has no override. The overrides are
 * shared by the whole process, so a value set by one test lasts until resetOverrides(). Numeric
 * variables that do not parse or fall outside their range yield the default.
 */
#include "frame/tarnconfig.h"

#include "frame/tarnconstants.h"
#include "protocol/klcpscrambler.h"

#include <QtGlobal>
#include <algorithm>
#include <cctype>
#include <optional>

namespace {

// Empty optionals are constant-initialised, so a getter may already run from another file's static
// initialiser, as tarnconstants.cpp does with downloadHost().
std::optional<QString> downloadHostOverride;
std::optional<QString> broadcastOverride;
std::optional<double> timerScaleOverride;
std::optional<QStringList> accessCodesOverride;
std::optional<qint64> httpMaxBodyOverride;
std::optional<quint16> httpPortOverride;
std::optional<qint64> logFileMaxOverride;
std::optional<qint64> unitLogArchiveMaxOverride;

// An unset and an empty variable count the same, so the environment cannot replace a default with
// an empty text.
QString envText(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// A size cap: the override, else a positive value of the variable, else the default; never
// below smallest.
qint64 byteCap(const std::optional<qint64> &override, const char *variable, qint64 fallback, qint64 smallest)
{
    // Setters store the number as given and the minimum is applied here: an override of 0 for the
    // log file yields 4096.
    if (override)
        return std::max(*override, smallest);
    bool ok = false;
    const qint64 bytes = qEnvironmentVariable(variable).toLongLong(&ok);
    // With a minimum of 4096, "1000" becomes 4096, while "-5", "32M" or a number too large for 64
    // bits gives the fallback. The fallback is not raised, so callers must pass one that is at
    // least smallest.
    return (ok && bytes > 0) ? std::max(bytes, smallest) : fallback;
}

} // namespace

namespace TarnConfig {

QString downloadHost()
{
    if (downloadHostOverride)
        return *downloadHostOverride;
    return envText("TARN_DOWNLOAD_HOST", QStringLiteral("download.velkor.com"));
}

void setDownloadHost(const QString &host)
{
    downloadHostOverride = host;
}

QString broadcastAddress()
{
    if (broadcastOverride)
        return *broadcastOverride;
    return envText("TARN_BROADCAST_ADDRESS", QStringLiteral("255.255.255.255"));
}

void setBroadcastAddress(const QString &address)
{
    broadcastOverride = address;
}

double timerScale()
{
    if (timerScaleOverride)
        return *timerScaleOverride;
    bool ok = false;
    const double factor = qEnvironmentVariable("TARN_TIMER_SCALE").toDouble(&ok);
    return (ok && factor > 0.0 && factor <= 1000.0) ? factor : 1.0;
}

void setTimerScale(double factor)
{
    // A factor of zero or less leaves the earlier override standing; the upper bound of 1000 holds
    // for the variable only.
    if (factor > 0.0)
        timerScaleOverride = factor;
}

int scaledMs(int ms)
{
    // Zero and negative intervals pass through unscaled, so a special meaning they have for the
    // caller survives.
    if (ms <= 0)
        return ms;
    const double scaled = ms * timerScale();
    // 50 ms at a factor of 0.01 would be 0.5 and truncate to 0; it becomes 1 instead.
    if (scaled < 1.0)
        return 1;
    // Converting a double beyond the int range is undefined, so the limit comes before the cast:
    // 3000000 ms at a factor of 1000 ends at 2147483647.
    if (scaled > 2147483647.0)
        return 2147483647;
    return static_cast<int>(scaled);
}

QStringList accessCodes()
{
    if (accessCodesOverride)
        return *accessCodesOverride;
    const QString env = qEnvironmentVariable("TARN_ACCESS_CODES");
    // The variable replaces the built-in list as a whole. "a,,b" gives two codes; blanks around a
    // code stay part of it.
    if (!env.isEmpty())
        return env.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return {QStringLiteral("c4e9f1a0b7d3c6e2f8a4b1c9"), QStringLiteral("e0c7a9f4d1b8e6c3a2f5d9b0"),
            QStringLiteral("9f3e1c8a7b4d2e6f0a5c3b8e")};
}

void setAccessCodes(const QStringList &codes)
{
    accessCodesOverride = codes;
}

qint64 httpMaxBodySize()
{
    if (httpMaxBodyOverride)
        return *httpMaxBodyOverride;
    bool ok = false;
    const qint64 bytes = qEnvironmentVariable("TARN_HTTP_MAX_BODY").toLongLong(&ok);
    return (ok && bytes > 0) ? bytes : 8 * 1024 * 1024;
}

void setHttpMaxBodySize(qint64 bytes)
{
    if (bytes > 0)
        httpMaxBodyOverride = bytes;
}

qint64 logFileMaxBytes()
{
    return byteCap(logFileMaxOverride, "TARN_LOG_MAX_BYTES", 32 * 1024 * 1024, 4096);
}

void setLogFileMaxBytes(qint64 bytes)
{
    logFileMaxOverride = bytes;
}

qint64 unitLogArchiveMaxBytes()
{
    // At least a unit's log at its own cap, so that the newest copy always stays.
    return byteCap(unitLogArchiveMaxOverride, "TARN_UNIT_LOG_ARCHIVE_MAX_BYTES", 64 * 1024 * 1024, 8 * 1024 * 1024);
}

void setUnitLogArchiveMaxBytes(qint64 bytes)
{
    unitLogArchiveMaxOverride = bytes;
}

quint16 httpPort()
{
    // The optional keeps "no override" apart from an override of 0, which is a valid choice.
    return httpPortOverride ? *httpPortOverride : quint16(8888);
}

void setHttpPort(quint16 port)
{
    httpPortOverride = port;
}

quint16 scrambleSeed()
{
    const QByteArray text = qgetenv("TARN_SCRAMBLE_SEED");
    if (text.isEmpty())
        return KLCP_DEFAULT_SCRAMBLE_SEED;
    // Decimal, or hexadecimal after "0x"; no sign, no blanks, no octal reading of a leading 0.
    const bool hex = text.startsWith("0x") || text.startsWith("0X");
    const QByteArray digits = hex ? text.mid(2) : text;
    // Checked by hand because toUInt() would let blanks and a sign through. "0x" alone leaves no
    // digits and is refused. The cast is needed since isdigit() and isxdigit() are undefined for
    // negative char values.
    bool ok = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [hex](char c) {
        return hex ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c));
    });
    // The explicit base makes "010" ten. "65536" parses but fails the range check below;
    // "4294967296" overflows uint and clears ok.
    const uint value = ok ? digits.toUInt(&ok, hex ? 16 : 10) : 0;
    if (!ok || value > 0xFFFF) {
        qCWarning(main_d).noquote() << "TarnConfig::scrambleSeed(): TARN_SCRAMBLE_SEED" << QString::fromLocal8Bit(text)
                                    << "is no number from 0 to 65535; the default"
                                    << QStringLiteral("0x%1").arg(KLCP_DEFAULT_SCRAMBLE_SEED, 4, 16, QLatin1Char('0'))
                                    << "is kept";
        return KLCP_DEFAULT_SCRAMBLE_SEED;
    }
    return quint16(value);
}

void resetOverrides()
{
    downloadHostOverride.reset();
    broadcastOverride.reset();
    timerScaleOverride.reset();
    accessCodesOverride.reset();
    httpMaxBodyOverride.reset();
    httpPortOverride.reset();
    logFileMaxOverride.reset();
    unitLogArchiveMaxOverride.reset();
}

} // namespace TarnConfig
