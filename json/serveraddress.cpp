#include "json/serveraddress.h"

#include "frame/tarnconstants.h"
#include "json/groupreader.h"
#include "json/memberschema.h"
#include "json/settinggroups.h"
#include "json/settingswritebatch.h"
#include "settings/typedsettings.h"
#include "store/dbstore.h"

#include <QUrl>

namespace {

const QLatin1String schemeSeparator("://");
const QLatin1String httpsPrefix("https://");

bool allDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// A host with colons is an IPv6 literal, which a URL writes in brackets.
QString urlHost(const QString &host)
{
    if (!host.contains(QLatin1Char(':')) || host.startsWith(QLatin1Char('[')))
        return host;
    return QLatin1Char('[') + host + QLatin1Char(']');
}

} // namespace

bool ServerAddress::parse(const QString &text, ServerAddress &address, QString &why)
{
    address = ServerAddress();
    why = urlTextMisfit(text);
    if (!why.isEmpty())
        return false;
    QString rest = text;
    const int separator = text.indexOf(schemeSeparator);
    if (separator >= 0) {
        const QString scheme = text.left(separator).toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
            why = QStringLiteral("names a scheme other than http and https");
            return false;
        }
        address.https = scheme == QLatin1String("https");
        rest = text.mid(separator + schemeSeparator.size());
    } else if (text.startsWith(QLatin1String("http:"), Qt::CaseInsensitive) ||
               text.startsWith(QLatin1String("https:"), Qt::CaseInsensitive)) {
        // Read on, the scheme would become the host ("http:/h.example/d": host "http").
        why = QStringLiteral("names its scheme without \"//\"");
        return false;
    }
    // The keys have no place for a fragment or user information: left out, the unit would
    // get another address than the one sent.
    if (rest.contains(QLatin1Char('#'))) {
        why = QStringLiteral("has a fragment (\"#...\"), which the unit has no field for");
        return false;
    }

    int pathStart = rest.size();
    for (int i = 0; i < rest.size(); ++i) {
        if (rest.at(i) == QLatin1Char('/') || rest.at(i) == QLatin1Char('?')) {
            pathStart = i;
            break;
        }
    }
    address.path = rest.mid(pathStart);
    const QString authority = rest.left(pathStart);
    if (authority.contains(QLatin1Char('@'))) {
        why = QStringLiteral("has user information (\"...@\"), which the unit has no field for");
        return false;
    }

    // The port colon follows the host; an IPv6 literal holds colons of its own in brackets.
    int colon = -1;
    if (authority.startsWith(QLatin1Char('['))) {
        const int close = authority.indexOf(QLatin1Char(']'));
        if (close < 0 || (close + 1 < authority.size() && authority.at(close + 1) != QLatin1Char(':'))) {
            why = QStringLiteral("is not a valid server address");
            return false;
        }
        address.host = authority.mid(1, close - 1);
        colon = close + 1 < authority.size() ? close + 1 : -1;
    } else {
        colon = authority.indexOf(QLatin1Char(':'));
        address.host = colon < 0 ? authority : authority.left(colon);
    }
    if (colon >= 0) {
        const QString port = authority.mid(colon + 1);
        const uint value = port.toUInt();
        if (port.size() > 5 || !allDigits(port) || value > 65535) {
            why = QStringLiteral("has a port that is no number from 0 to 65535");
            return false;
        }
        // The port key holds 0 for the scheme's default: a port given as 0, or left empty
        // after its colon, would come back as no port at all.
        if (value == 0) {
            why = QStringLiteral("has a port of 0 or an empty one (\":\" without a number)");
            return false;
        }
        address.port = static_cast<int>(value);
    }
    // The unit takes the host as it stands: an escape would reach it undecoded.
    if (address.host.contains(QLatin1Char('%'))) {
        why = QStringLiteral("has a percent-escaped host");
        return false;
    }

    const QUrl url(address.text(), QUrl::TolerantMode);
    if (address.host.isEmpty() || !url.isValid() || url.host().isEmpty()) {
        why = QStringLiteral("is not a valid server address");
        return false;
    }
    return true;
}

QString ServerAddress::text() const
{
    QString text = (https ? httpsPrefix : QLatin1String("http://")) + urlHost(host);
    if (port > 0)
        text += QLatin1Char(':') + QString::number(port);
    return text + path;
}

QString ServerAddress::hostKeyText() const
{
    return https ? httpsPrefix + urlHost(host) : host;
}

QString storedServerAddressText()
{
    const QString host = getQStringSettingValue(keyServerUrl);
    if (host.isEmpty())
        return QString();
    // A host that carries its scheme (https, or an address stored whole) keeps it.
    const bool whole = host.contains(schemeSeparator);
    QString text = whole ? host : QLatin1String("http://") + urlHost(host);
    const quint16 port = getUint16SettingValue(keyServerPort);
    if (port != 0)
        text += QLatin1Char(':') + QString::number(port);
    QString path = getQStringSettingValue(keyServerScriptPath);
    // A path stored without its "/" would otherwise run on from the host or port.
    if (!path.isEmpty() && !path.startsWith(QLatin1Char('/')) && !path.startsWith(QLatin1Char('?')))
        path.prepend(QLatin1Char('/'));
    return text + path;
}

QString storedServerKeys()
{
    const QString host = getQStringSettingValue(keyServerUrl);
    if (host.isEmpty())
        return QString();
    return host + QLatin1Char('\n') + QString::number(getUint16SettingValue(keyServerPort)) + QLatin1Char('\n')
        + getQStringSettingValue(keyServerScriptPath);
}

bool takeServerAddress(GroupReader &members, const MemberSchema &schema, SettingsWriteBatch &batch)
{
    const SchemaEntry *hostRow = schema.row(keyServerUrl);
    const SchemaEntry *portRow = schema.row(keyServerPort);
    const SchemaEntry *pathRow = schema.row(keyServerScriptPath);
    if (!hostRow || !portRow || !pathRow)
        return true;

    std::optional<qint64> port;
    std::optional<QString> url;
    std::optional<QString> scriptPath;
    if (!members.number(*portRow, port) || !members.text(*hostRow, url) || !members.text(*pathRow, scriptPath))
        return false;
    // The path belongs to the address; the document shows this member empty.
    if (scriptPath && !scriptPath->isEmpty())
        return members.refuse(memberName(*pathRow), QStringLiteral("is part of %1: send the path there").arg(memberName(*hostRow)));

    ServerAddress stored;
    QString why;
    const bool haveStored = ServerAddress::parse(storedServerAddressText(), stored, why);
    const int storedPort = haveStored ? qMax(stored.port, 0) : 0;
    ServerAddress address = stored;
    if (url) {
        if (!ServerAddress::parse(*url, address, why)) {
            // The address as this tool showed it comes back unchanged.
            if (*url == storedServerAddressText())
                return true;
            return members.refuse(memberName(*hostRow), why);
        }
    } else if (!haveStored) {
        // No address to split: a port given alone is all there is to store.
        if (port)
            batch.add(*portRow, numberBytes(*portRow, *port));
        return true;
    } else {
        address.port = -1;  // the stored address stays, with the body's port when it names one
    }
    // A port in a new address text comes first, then the body's port. A new address that
    // names none has none (the scheme's default): the port of the address before belongs to
    // another server.
    if (address.port < 0)
        address.port = port ? static_cast<int>(*port) : (url ? 0 : storedPort);

    const QString urlName = memberName(*hostRow);
    if (!members.addText(*hostRow, address.hostKeyText(), urlName + QStringLiteral(" host")) ||
        !members.addText(*pathRow, address.path, urlName + QStringLiteral(" path")))
        return false;
    batch.add(*portRow, numberBytes(*portRow, address.port));
    return true;
}

namespace {

// The stored address as a body would give it, in address; empty when the keys can hold it as
// the readers store it, else why not. A whole address kept in the host key without a scheme
// (the form of older tools, "host[:port]/path") is that text alone: the port and path keys
// beside it are no part of it. Any other is the three keys, an https host with its scheme.
QString readStoredServerAddress(const SchemaEntry &hostRow, const SchemaEntry &pathRow, ServerAddress &address)
{
    const QString host = getQStringSettingValue(keyServerUrl);
    const bool whole = host.contains(QLatin1Char('/')) && !host.contains(schemeSeparator);
    QString why;
    if (!ServerAddress::parse(whole ? host : storedServerAddressText(), address, why))
        return why;
    why = textMisfit(hostRow, address.hostKeyText());
    if (why.isEmpty())
        why = textMisfit(pathRow, address.path);
    return why;
}

} // namespace

QString storedServerAddressMisfit(const MemberSchema &schema)
{
    const SchemaEntry *hostRow = schema.row(keyServerUrl);
    const SchemaEntry *pathRow = schema.row(keyServerScriptPath);
    if (!hostRow || !pathRow)
        return QString();
    ServerAddress address;
    return readStoredServerAddress(*hostRow, *pathRow, address);
}

bool splitStoredServerAddress()
{
    const MemberSchema schema;
    const SchemaEntry *hostRow = schema.row(keyServerUrl);
    const SchemaEntry *portRow = schema.row(keyServerPort);
    const SchemaEntry *pathRow = schema.row(keyServerScriptPath);
    if (!hostRow || !portRow || !pathRow)
        return true;
    ServerAddress address;
    const QString why = readStoredServerAddress(*hostRow, *pathRow, address);
    bool written = false;
    if (!why.isEmpty()) {
        qCWarning(app_d).noquote() << "::splitStoredServerAddress(): not split: the stored address" << why;
    } else {
        // Checked whole before: no key is written unless all three can be.
        written = setQStringSetting(keyServerUrl, address.hostKeyText(), false)
            && setUint16Setting(keyServerPort, qMax(address.port, 0), 65535, false)
            && setQStringSetting(keyServerScriptPath, address.path, false);
    }
    DbStoreInit(0);
    return written;
}
