/*
 * Converts debug-level masks to names and back, and rewrites the stored data server URL between
 * one joined text and separate host, port and path. Both URL directions read the stored keys,
 * build the new values and write them uncommitted; commitAnd then commits whatever the outcome.
 * Splitting relies on QUrl when the text carries a scheme and cuts it by hand otherwise, and both
 * ways meet in the same checks.
 */
#include "settings/settingtexts.h"

#include "store/dbstore.h"
#include "settings/typedsettings.h"

#include <QDebug>
#include <QStringList>
#include <QUrl>

namespace {

const quint16 keyServerUrl = 3001;
const quint16 keyPort = 3002;
const quint16 keyScriptPath = 3003;

// True when text fits a text key of the installed schema: fewer characters than the
// field and a UTF-8 form that leaves room for the NUL.
bool fitsTextKey(quint16 key, const QString &text)
{
    const SchemaEntry *entry = altSettingsGetEntry(key);
    // Both lengths must stay below the field size: in a 65-byte field, 40 letters of two UTF-8
    // bytes each pass the first test but need 80 bytes and fail the second.
    return entry && text.size() < entry->size && text.toUtf8().size() < entry->size;
}

// The argument is evaluated before the body runs, so the commit follows the writes of the split or
// join.
bool commitAnd(bool result)
{
    DbStoreInit(0);
    return result;
}

bool joinServerUrl()
{
    const QString host = getQStringSettingValue(keyServerUrl);
    const quint16 port = getUint16SettingValue(keyPort);
    const QString path = getQStringSettingValue(keyScriptPath);

    QString url = port != 0 ? QStringLiteral("%1:%2%3").arg(host).arg(port).arg(path)
                            : QStringLiteral("%1%2").arg(host, path);
    if (!url.contains(QLatin1String("http://")))
        url.prepend(QLatin1String("http://"));

    // A refused URL leaves the split form in place.
    if (!setQStringSetting(keyServerUrl, url, false))
        return false;
    // Path and port are now part of the URL. With both cleared, a second join writes the same URL
    // again instead of appending them twice.
    const bool pathCleared = setQStringSetting(keyScriptPath, QString(), false);
    const bool portCleared = setUint16Setting(keyPort, 0, 65535, false);
    return pathCleared && portCleared;
}

bool splitServerUrl()
{
    const QString stored = getQStringSettingValue(keyServerUrl);
    if (stored.isEmpty())
        return true;  // no server configured: nothing to split
    const QUrl url(stored, QUrl::TolerantMode);
    if (!url.isValid()) {
        qWarning() << "normaliseServerUrl: no valid URL" << stored;
        return false;
    }
    const QString text = url.toString();
    qDebug() << "host=" << url.host() << "port=" << url.port() << "path=" << url.path();

    QString host;
    QString path;
    quint32 port = 0;
    // Without a scheme, QUrl would take the host in host:8080/x for the scheme, so that form is
    // cut from the stored text below.
    if (text.contains(QLatin1String("http://")) || text.contains(QLatin1String("https://"))) {
        host = url.host();
        path = url.path();
        port = url.port() < 0 ? 0u : static_cast<quint32>(url.port());
    } else {
        // host[:port][/path]
        const int slash = stored.indexOf(QLatin1Char('/'));
        const int colon = stored.indexOf(QLatin1Char(':'));
        // A colon after the first slash belongs to the path: in host/a:b the colon is at 6 and the
        // slash at 4, so there is no port.
        const bool hasPort = colon >= 0 && (slash < 0 || colon < slash);
        const int hostEnd = hasPort ? colon : (slash >= 0 ? slash : stored.size());
        host = stored.left(hostEnd);
        if (hasPort) {
            int portEnd = stored.size();
            for (int i = colon + 1; i < stored.size(); ++i) {
                if (stored.at(i) == QLatin1Char(':') || stored.at(i) == QLatin1Char('/')) {
                    portEnd = i;
                    break;
                }
            }
            const QString portText = stored.mid(colon + 1, portEnd - colon - 1);
            if (!portText.isEmpty()) {
                bool ok = false;
                port = portText.toUInt(&ok, 10);
                // toUInt accepts a leading plus sign, so that has to be refused separately.
                if (!ok || portText.startsWith(QLatin1Char('+'))) {
                    qWarning() << "normaliseServerUrl: port is no number" << portText;
                    return false;
                }
            }
        }
        path = QLatin1Char('/') + (slash >= 0 ? stored.mid(slash + 1) : QString());
    }

    // Check every part before anything is written, so the stored URL is never half split.
    if (host.isEmpty() || !fitsTextKey(keyServerUrl, host)) {
        qWarning() << "normaliseServerUrl: host does not fit" << host;
        return false;
    }
    // port has 32 bits, so a number such as 70000 arrives here whole and is refused.
    if (port > 65535) {
        qWarning() << "normaliseServerUrl: port out of range" << port;
        return false;
    }
    if (!fitsTextKey(keyScriptPath, path)) {
        qWarning() << "normaliseServerUrl: path does not fit" << path;
        return false;
    }
    const bool hostWritten = setQStringSetting(keyServerUrl, host, false);
    const bool portWritten = setUint16Setting(keyPort, static_cast<qint32>(port), 65535, false);
    const bool pathWritten = setQStringSetting(keyScriptPath, path, false);
    return hostWritten && portWritten && pathWritten;
}

} // namespace

QString dbgLvlToStr(quint8 mask)
{
    QString name = QStringLiteral("off");
    // The tests are nested, so a higher bit gates the lower ones: 0x3C gives "debug", while 0x36
    // lacks bit 3 and gives "off". 0x3F gives "details", so "verbose" does not survive conversion
    // to a mask and back.
    if (mask & 0x08) {
        name = QStringLiteral("info");
        if (mask & 0x04) {
            name = QStringLiteral("debug");
            if (mask & 0x02)
                name = QStringLiteral("details");
        }
    }
    qDebug() << "dbgLvlToStr" << "lvl=" << static_cast<int>(mask) << "retVal=" << name;
    return name;
}

quint8 dbgLvlFromStr(const QString &name)
{
    if (name == QLatin1String("info"))
        return DBG_LVL_INFO;
    if (name == QLatin1String("debug"))
        return DBG_LVL_DEBUG;
    if (name == QLatin1String("details"))
        return DBG_LVL_DETAILS;
    if (name == QLatin1String("verbose"))
        return DBG_LVL_VERBOSE;
    // "off" has no test of its own and ends here together with unknown words.
    return DBG_LVL_OFF;
}

const QStringList &dbgLvlWords()
{
    static const QStringList words = {QStringLiteral("off"), QStringLiteral("info"), QStringLiteral("debug"),
                                      QStringLiteral("details"), QStringLiteral("verbose")};
    return words;
}

bool normaliseServerUrl(bool split)
{
    return commitAnd(split ? splitServerUrl() : joinServerUrl());
}
