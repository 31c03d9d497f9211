/*
 * Fills the unit's configuration from text: parse() walks the command line once, and
 * setOfferField() changes one offer value, both for parse() and for a later control command.
 * Numbers and IPv4 addresses go through the small readers, which write their target only when the
 * text is good, so a refused value leaves that field as it was. What depends on several options,
 * the password flag and the MAC check, is settled after the walk. Values stored before a failing
 * option stay stored, so the configuration is only meant for use when parse() returns true.
 */
#include "simunitconfig.h"

#include <QAbstractSocket>

namespace {

// Base 0 lets the text choose its base as in C: "0x10" reads as 16, "16" as 16 and "010" as 8.
// Both limits are allowed values, and *value is written only on success.
bool readNumber(const QString &text, int min, int max, int *value)
{
    bool ok = false;
    const int number = text.toInt(&ok, 0);
    if (!ok || number < min || number > max)
        return false;
    *value = number;
    return true;
}

} // namespace

bool SimUnitConfig::readIpv4(const QString &text, QHostAddress *address)
{
    const QHostAddress parsed(text);
    // A text that is no address parses to a null address with an unknown protocol, so this one
    // test refuses it together with IPv6 texts.
    if (parsed.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    *address = parsed;
    return true;
}

// The number is read inside the condition, so a bad one makes its branch false and the chain runs
// on. As ok is then false, the last branch is skipped and the end reports a bad value: "port" with
// "70000" gives that message, while "prt" matches no name, leaves ok true and is reported as
// unknown. A new numeric field must keep this form.
bool SimUnitConfig::setOfferField(const QString &name, const QString &value, QString *error)
{
    int number = 0;
    bool ok = true;
    if (name == QLatin1String("location"))
        location = value;
    else if (name == QLatin1String("serial"))
        serial = value;
    else if (name == QLatin1String("type"))
        unitType = value;
    else if (name == QLatin1String("mac"))
        mac = value;
    else if (name == QLatin1String("dbstatus") && (ok = readNumber(value, 0, 255, &number)))
        dbStatus = quint8(number);
    else if (name == QLatin1String("password") && (ok = readNumber(value, 0, 1, &number)))
        passwordNeeded = number != 0;
    else if (name == QLatin1String("reachable") && (ok = readNumber(value, 0, 1, &number)))
        reachable = number != 0;
    else if (name == QLatin1String("port") && (ok = readNumber(value, -1, 65535, &number)))
        webPort = number;
    else if (name == QLatin1String("second"))
        ok = readIpv4(value, &secondAddress);
    else if (ok) {
        *error = QStringLiteral("unknown offer field %1").arg(name);
        return false;
    }
    if (!ok)
        *error = QStringLiteral("bad value for %1: %2").arg(name, value);
    return ok;
}

// Uses the same chain as setOfferField(): a failed check clears ok, which keeps both closing
// branches from taking a known option with a bad value for an unknown one. A repeated option
// overwrites the earlier value.
bool SimUnitConfig::parse(const QStringList &arguments, QString *error)
{
    bool offerPasswordGiven = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString option = arguments.at(i);
        // The one option without a value must be taken before the next word is claimed as one.
        if (option == QLatin1String("--encrypt")) {
            encrypt = true;
            continue;
        }
        if (i + 1 >= arguments.size()) {
            *error = QStringLiteral("option %1 needs a value").arg(option);
            return false;
        }
        const QString value = arguments.at(++i);
        int number = 0;
        bool ok = true;
        if (option == QLatin1String("--address"))
            ok = readIpv4(value, &address);
        else if (option == QLatin1String("--foreign-address"))
            ok = readIpv4(value, &foreignAddress);
        else if (option == QLatin1String("--broadcast-address"))
            ok = readIpv4(value, &broadcastAddress);
        else if (option == QLatin1String("--discovery-address"))
            ok = readIpv4(value, &discoveryAddress);
        else if (option == QLatin1String("--listen-port") && (ok = readNumber(value, 1, 65535, &number)))
            listenPort = quint16(number);
        else if (option == QLatin1String("--reply-port") && (ok = readNumber(value, 1, 65535, &number)))
            replyPort = quint16(number);
        else if (option == QLatin1String("--settings-version") && (ok = readNumber(value, 1, 5, &number)))
            settingsVersion = number;
        else if (option == QLatin1String("--hwtype"))
            hwtype = value;
        else if (option == QLatin1String("--vlktype") && (ok = readNumber(value, 0, 65535, &number)))
            vlktype = quint16(number);
        else if (option == QLatin1String("--hwrevision") && (ok = readNumber(value, 0, 255, &number)))
            hwrevision = quint8(number);
        else if (option == QLatin1String("--hwmodification") && (ok = readNumber(value, 0, 255, &number)))
            hwmodification = quint8(number);
        else if (option == QLatin1String("--swversion"))
            swversion = value;
        else if (option == QLatin1String("--swspecial"))
            swspecial = value;
        else if (option == QLatin1String("--announced-version") && (ok = readNumber(value, 0, 255, &number)))
            announcedVersion = number;
        else if (option == QLatin1String("--empty")
                 && (ok = value == QLatin1String("fixed") || value == QLatin1String("settings")))
            empty = value;
        else if (option == QLatin1String("--stoprestarts")
                 && (ok = value == QLatin1String("on") || value == QLatin1String("off")))
            stopRestarts = value == QLatin1String("on");
        else if (option == QLatin1String("--login-password")
                 && (ok = value.toUtf8().size() <= loginPasswordMaxBytes)) {
            loginPassword = value;
            loginPasswordGiven = true;
        }
        else if (option.startsWith(QLatin1String("--")) && ok) {
            // The offer options carry the field names behind the two dashes, so "--serial" becomes
            // "serial". setOfferField() has already written *error when it fails, hence the direct
            // return.
            if (!setOfferField(option.mid(2), value, error))
                return false;
            offerPasswordGiven = offerPasswordGiven || option == QLatin1String("--password");
        } else if (ok) {
            *error = QStringLiteral("unknown argument %1").arg(option);
            return false;
        }
        if (!ok) {
            *error = QStringLiteral("bad value for %1: %2").arg(option, value);
            return false;
        }
    }
    // Decided after the loop so that the order of the options does not matter. A login password
    // "abc" alone sets the flag, an empty one alone clears it, and with --password that option's
    // value stands.
    if (loginPasswordGiven && !offerPasswordGiven)
        passwordNeeded = !loginPassword.isEmpty();
    quint8 bytes[6];
    // Only the verdict counts here; the bytes are dropped. The mac text is stored unread above, so
    // this is where a malformed one stops the start.
    if (!macBytes(bytes)) {
        *error = QStringLiteral("bad MAC text %1").arg(mac);
        return false;
    }
    return true;
}

bool SimUnitConfig::macBytes(quint8 bytes[6]) const
{
    const QStringList parts = mac.split(QLatin1Char(':'));
    if (parts.size() != 6)
        return false;
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const uint value = parts.at(i).toUInt(&ok, 16);
        // The length test refuses "2" and "002", which would both convert to 2. On a failure the
        // bytes of the parts before it are already written, so the array is usable only after
        // true.
        if (!ok || parts.at(i).size() != 2 || value > 0xFF)
            return false;
        bytes[i] = quint8(value);
    }
    return true;
}
