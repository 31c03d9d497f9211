/*
 * Reads command lines from standard input, carries each out on the simulated unit and answers it
 * with one "ok" or "error" line on standard output. Input is gathered until a line is complete,
 * then execute() picks the command by its first word and either handles it or passes it to the
 * login, editing or programming helper. The helpers return whether it worked and leave the reason
 * in *error, and execute() alone turns that into the answer. Commands that need the status, update
 * or programming side are refused while that side is not set. Most commands arm a behaviour that
 * shows only with later requests.
 */
#include "simunitcontrol.h"
#include "simunitstatus.h"

#include "simunit.h"
#include "simunitconfig.h"
#include "simunitimage.h"
#include "simunitlogin.h"
#include "simunitprogram.h"
#include "simunitupdate.h"
#include "simunitsettings.h"

#include <QCoreApplication>
#include <QMap>

#include <cctype>
#include <cstdio>
#include <unistd.h>

namespace {

// The words the mode command accepts. Look a word up with contains() first: value() gives a
// default SimReplyMode for an unknown word, which is the same as Normal.
const QMap<QString, SimReplyMode> modes = {
    {QStringLiteral("normal"), SimReplyMode::Normal},
    {QStringLiteral("silent"), SimReplyMode::Silent},
    {QStringLiteral("nack"), SimReplyMode::Nack},
    {QStringLiteral("damaged"), SimReplyMode::Damaged},
    {QStringLiteral("foreign"), SimReplyMode::Foreign},
    {QStringLiteral("broadcast"), SimReplyMode::Broadcast},
    {QStringLiteral("wrongdest"), SimReplyMode::WrongDestination},
};

// The digits are checked one by one because QByteArray::fromHex() skips characters that are not
// hex instead of failing. "0aff" gives two bytes, an odd length is refused, and an empty text
// succeeds with no bytes.
bool readHex(const QString &text, QByteArray *bytes)
{
    if (text.size() % 2 != 0)
        return false;
    for (const QChar c : text) {
        // As unsigned char: a Latin-1 letter above 127 must not reach isxdigit() negative.
        if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())))
            return false;
    }
    *bytes = QByteArray::fromHex(text.toLatin1());
    return true;
}

// Takes decimal or, with a leading 0x, hex: "31" and "0x1f" are the same byte. A word missing from
// the command arrives as an empty text, which does not convert, so callers need no separate test
// for it.
bool readByte(const QString &text, uint8_t *value)
{
    bool ok = false;
    const uint number = text.toUInt(&ok, 0);
    if (!ok || number > 255)
        return false;
    *value = uint8_t(number);
    return true;
}

} // namespace

// The unit is a QObject and cannot be copied, so it is held by reference and must outlive this
// object. Commands are read only while the event loop runs, since the notifier is what calls
// readInput().
SimUnitControl::SimUnitControl(SimUnit &simUnit, SimUnitConfig &unitConfig, SimUnitLogin &unitLogin,
                               SimUnitSettings &unitSettings, QObject *parent)
    : QObject(parent)
    , unit(simUnit)
    , config(unitConfig)
    , login(unitLogin)
    , settings(unitSettings)
    , notifier(STDIN_FILENO, QSocketNotifier::Read)
{
    connect(&notifier, &QSocketNotifier::activated, this, &SimUnitControl::readInput);
}

void SimUnitControl::writeLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Standard output to a pipe is fully buffered, so without the flush a test waiting for its
    // answer would not see it.
    fflush(stdout);
}

// Reads once per signal, so that the call cannot block; if more than the buffer holds is waiting,
// the notifier signals again. A read may end in the middle of a line: after "ping\nmo" the ping
// runs and "mo" stays in pending until its rest arrives.
void SimUnitControl::readInput()
{
    char buffer[4096];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // Zero is the end of the input and a negative count an error. A closed input stays readable,
    // so the notifier is switched off or it would keep signalling until the event loop ends.
    if (count <= 0) {
        // The test that started us has gone.
        notifier.setEnabled(false);
        QCoreApplication::quit();
        return;
    }
    pending.append(buffer, int(count));
    int end;
    while ((end = pending.indexOf('\n')) >= 0) {
        // Decoded only once the line is whole, as a UTF-8 character may be split between two
        // reads. A blank line is dropped without an answer.
        const QString line = QString::fromUtf8(pending.left(end)).trimmed();
        pending.remove(0, end + 1);
        if (!line.isEmpty())
            execute(line);
    }
}

// Two views of the line are used. words drops repeated spaces and gives an empty text for a
// missing word; rest keeps the spacing, for values that may hold spaces. Branches may set error
// before they know the outcome, because it is read only when ok is false.
void SimUnitControl::execute(const QString &line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString command = words.value(0);
    const QString rest = line.section(QLatin1Char(' '), 1).trimmed();
    QString error;
    QByteArray bytes;
    QHostAddress address;
    uint8_t type = 0;
    uint8_t subtype = 0;
    bool ok = false;

    if (command == QLatin1String("ping")) {
        // A round trip: everything the unit received before it is reported before its "ok".
        unit.readWaitingDatagrams();
        ok = true;
    } else if (command == QLatin1String("quit")) {
        // Answers here and returns, since the common answer below would otherwise write a second
        // line. quit() only asks the event loop to end, so lines already in pending are still
        // carried out.
        writeLine(QStringLiteral("ok quit"));
        QCoreApplication::quit();
        return;
    } else if (command == QLatin1String("mode")) {
        ok = modes.contains(words.value(1));
        if (ok)
            unit.mode = modes.value(words.value(1));
        else
            error = QStringLiteral("unknown mode %1").arg(words.value(1));
    } else if (command == QLatin1String("delay")) {
        const int ms = words.value(1).toInt(&ok);
        // At most ten minutes, the same limit as for the other times in ms. A text that is no
        // number fails through ok, which toInt() has set.
        ok = ok && ms >= 0 && ms <= 600000;
        if (ok)
            unit.replyDelayMs = ms;
        else
            error = QStringLiteral("bad delay");
    } else if (command == QLatin1String("offer")) {
        // The value is taken from rest so that it may hold spaces: "offer location Room 12" sets
        // location to "Room 12", where words would give only "Room".
        ok = words.size() >= 2 && config.setOfferField(words.value(1), rest.section(QLatin1Char(' '), 1), &error);
    } else if (command == QLatin1String("tool")) {
        ok = SimUnitConfig::readIpv4(words.value(1), &address);
        if (ok)
            unit.toolAddress = address;
        else
            error = QStringLiteral("bad address");
    } else if (command == QLatin1String("send")) {
        ok = readHex(words.value(1), &bytes) && unit.sendRaw(bytes);
        error = QStringLiteral("not sent");
    } else if (command == QLatin1String("sendfrom") || command == QLatin1String("sendto")) {
        // The address comes first and the bytes second for both commands. sendto passes a null
        // source address, which leaves the unit's own in place, as the source is the earlier
        // parameter. Nothing is sent unless both words read well.
        ok = SimUnitConfig::readIpv4(words.value(1), &address) && readHex(words.value(2), &bytes)
            && (command == QLatin1String("sendfrom") ? unit.sendRaw(bytes, address)
                                                     : unit.sendRaw(bytes, QHostAddress(), address));
        error = QStringLiteral("not sent");
    } else if (command == QLatin1String("unsolicited")) {
        ok = readByte(words.value(1), &type) && readByte(words.value(2), &subtype)
            && unit.sendUnsolicited(type, subtype);
        error = QStringLiteral("not sent");
    } else if (command == QLatin1String("otheruser") || command == QLatin1String("claim")
               || command == QLatin1String("password")) {
        // Passes rest along as well, because a login password may hold spaces.
        ok = executeLogin(command, words, rest, &error);
    } else if (command == QLatin1String("late") || command == QLatin1String("silenceat")
               || command == QLatin1String("silencefor") || command == QLatin1String("strayat")
               || command == QLatin1String("loseat") || command == QLatin1String("dropat")
               || command == QLatin1String("doubleat") || command == QLatin1String("wrongchannel")
               || command == QLatin1String("wronglist") || command == QLatin1String("dump")
               || command == QLatin1String("setting")) {
        // Each name listed here must also have its branch in executeEditing(); one without would
        // reach that function's end and be taken as wronglist.
        ok = executeEditing(command, words, &error);
    } else if (command == QLatin1String("nackat") || command == QLatin1String("reboottime")
               || command == QLatin1String("reboot") || command == QLatin1String("rebootack")
               || command == QLatin1String("stoprestarts")) {
        ok = executeProgram(command, words, &error);
    } else if (command == QLatin1String("linkdrop")) {
        bool number = false;
        const int ms = words.value(1).toInt(&number);
        ok = number && ms >= 0 && ms <= 600000 && words.size() == 2;
        if (ok)
            unit.dropLinkFor(ms);
        else
            error = QStringLiteral("linkdrop takes a time in ms");
    } else if (command == QLatin1String("weather")) {
        SimUnitWeather::Conditions conditions;
        // Parsed into a local value first, so a bad line leaves the present weather as it is.
        ok = SimUnitWeather::parse(words.mid(1), &conditions, &error);
        if (ok)
            unit.weather.set(conditions);
    } else if (command == QLatin1String("uptime") && status) {
        // Without a status side the condition is false and the command ends up as an unknown one;
        // counterwithout and upd work the same way. The minutes are read as decimal only.
        bool number = false;
        const uint minutes = words.value(1).toUInt(&number);
        ok = number;
        error = QStringLiteral("uptime takes the minutes");
        if (ok)
            status->setMinutesSinceStart(minutes);
    } else if (command == QLatin1String("counterwithout") && status) {
        bool number = false;
        const uint key = words.value(1).toUInt(&number);
        // Key 0 is refused, and the upper limit keeps the conversion to 16 bits below from
        // changing the number.
        ok = number && key > 0 && key <= 0xFFFF;
        error = QStringLiteral("counterwithout takes a counter's key");
        if (ok)
            status->leaveOutOnce(uint16_t(key));
    } else if (command == QLatin1String("upd") && update) {
        // The update side gets the words after "upd" and has its own sub-commands and error texts.
        ok = update->execute(words.mid(1), &error);
    } else {
        error = QStringLiteral("unknown command %1").arg(command);
    }
    writeLine(ok ? QStringLiteral("ok %1").arg(command) : QStringLiteral("error %1").arg(error));
}

// Handles otheruser, claim and password; whatever is neither of the first two is treated as
// password. Each sub-command returns as soon as it has its result, so the error text at the end of
// a block stands for a sub-command that matched nothing.
bool SimUnitControl::executeLogin(const QString &command, const QStringList &words, const QString &rest,
                                  QString *error)
{
    const QString what = words.value(1);
    if (command == QLatin1String("otheruser")) {
        bool number = false;
        // Read before the words are compared, but used only at the end of this block, where a
        // plain number from 1 up is a count of polls. The -1 that "hold" passes lies outside that
        // range.
        const int polls = what.toInt(&number);
        if (what == QLatin1String("hold"))
            return login.holdByOtherTool(-1);
        if (what == QLatin1String("off"))
            return login.releaseOtherTool();
        if (what == QLatin1String("claim"))
            return login.claimAsOtherTool();
        if (what == QLatin1String("tryclaim")) {
            if (login.tryClaimAsOtherTool())
                return true;
            *error = QStringLiteral("the flag is set");
            return false;
        }
        if (what == QLatin1String("tries")) {
            bool everyRead = false;
            bool holdRead = false;
            bool quietRead = false;
            const int everyMs = words.value(2).toInt(&everyRead);
            const int holdMs = words.value(3).toInt(&holdRead);
            const int quietMs = words.value(4).toInt(&quietRead);
            // The number of words tells the two forms apart: "otheruser tries 0" passes three
            // zeros, while "otheruser tries 500 2000 1000" passes all three times. The time
            // between tries must be above 0 in the long form, as 0 belongs to the short one.
            if (everyRead && everyMs == 0 && words.size() == 3)
                return login.otherToolTries(0, 0, 0);
            if (everyRead && holdRead && quietRead && everyMs > 0 && everyMs <= 600000 && holdMs >= 0
                && holdMs <= 600000 && quietMs >= 0 && quietMs <= 600000 && words.size() == 5)
                return login.otherToolTries(everyMs, holdMs, quietMs);
            *error = QStringLiteral("otheruser tries takes a time between tries, a time held and a quiet time, or 0");
            return false;
        }
        if (what == QLatin1String("letgo")) {
            if (login.letGoAsOtherTool())
                return true;
            *error = QStringLiteral("no claim of the other tool stands");
            return false;
        }
        if (number && polls >= 1)
            return login.holdByOtherTool(polls);
        *error = QStringLiteral("otheruser takes hold, claim, tryclaim, letgo, off or a number of polls");
        return false;
    }
    if (command == QLatin1String("claim")) {
        if (what != QLatin1String("ack") && what != QLatin1String("nack")) {
            *error = QStringLiteral("claim takes ack or nack");
            return false;
        }
        // Written for both words, so "claim ack" takes back an earlier "claim nack".
        login.nackClaims = what == QLatin1String("nack");
        return true;
    }
    // The password text is the rest of the line after the sub-command.
    const QString text = rest.section(QLatin1Char(' '), 1);
    // A failed action falls through to the common error, as an unknown sub-command does. A bare
    // "password set" passes an empty text, which is not the same call as "password clear".
    if (what == QLatin1String("set") && storeLoginPassword(text))
        return true;
    if (what == QLatin1String("clear") && clearLoginPassword())
        return true;
    if (what == QLatin1String("check") && loginPasswordIs(text))
        return true;
    *error = QStringLiteral("password %1 failed").arg(what);
    return false;
}

// Checks the words of a command completely before it calls the unit or the settings, so a refused
// line arms nothing. The optional words at the end have defaults, and their flags start as true so
// that leaving them out counts as good.
bool SimUnitControl::executeEditing(const QString &command, const QStringList &words, QString *error)
{
    if (command == QLatin1String("dump")) {
        settings.dump();
        return true;
    }
    if (command == QLatin1String("setting")) {
        bool number = false;
        const uint key = words.value(1).toUInt(&number);
        QByteArray bytes;
        // The order matters: setValue() is the last test, so it runs only with a key that fits 16
        // bits and bytes that were read. Its own refusal gives the same error text.
        if (words.size() != 3 || !number || key > 65535 || !readHex(words.value(2), &bytes)
            || !SimUnitSettings::setValue(quint16(key), bytes)) {
            *error = QStringLiteral("setting takes a key of the image and its value's bytes");
            return false;
        }
        return true;
    }
    const bool again = words.value(1) == QLatin1String("again");
    const bool next = words.value(1) == QLatin1String("next");
    // Must come before the plain late command, which would refuse these words as a bad delay.
    // "late next" differs from "late again" only in the last argument, which lets any request but
    // a search free the answer. "late release" answers ok even when no answer is held.
    if (command == QLatin1String("late") && (again || next || words.value(1) == QLatin1String("release"))) {
        uint8_t type = 0;
        uint8_t subtype = 0;
        if (words.size() != 4 || !readByte(words.value(2), &type) || !readByte(words.value(3), &subtype)) {
            *error = QStringLiteral("late %1 takes a type and a subtype").arg(words.value(1));
            return false;
        }
        if (again || next)
            unit.answerWhenAskedAgain(type, subtype, next);
        else
            unit.releaseHeldAnswer(type, subtype);
        return true;
    }
    if (command == QLatin1String("late")) {
        bool number = false;
        const int ms = words.value(1).toInt(&number);
        uint8_t type = 0;
        uint8_t subtype = 0;
        if (!number || ms < 0 || ms > 600000) {
            *error = QStringLiteral("bad delay");
            return false;
        }
        // "late 500" leaves type and subtype at -1 and so delays the answer to whichever request
        // comes next; "late 500 3 1" waits for a request of type 3 and subtype 1.
        if (words.size() == 2) {
            unit.answerLateOnce(ms);
            return true;
        }
        if (words.size() != 4 || !readByte(words.value(2), &type) || !readByte(words.value(3), &subtype)) {
            *error = QStringLiteral("late takes a delay, and a type and a subtype");
            return false;
        }
        unit.answerLateOnce(ms, type, subtype);
        return true;
    }
    if (command == QLatin1String("silencefor")) {
        bool number = false;
        const int ms = words.value(1).toInt(&number);
        uint8_t type = 0;
        uint8_t subtype = 0;
        bool counted = true;
        // The count is the fifth word and may be left out, which means the very next matching
        // request.
        const int nth = words.size() > 4 ? words.value(4).toInt(&counted) : 1;
        if (!number || ms < 0 || ms > 600000 || !readByte(words.value(2), &type) || !readByte(words.value(3), &subtype)
            || !counted || nth < 1 || nth > 1000 || words.size() > 5) {
            *error = QStringLiteral("silencefor takes a time, a type, a subtype and a count from 1");
            return false;
        }
        unit.silenceFor(ms, type, subtype, nth);
        return true;
    }
    // These five commands share the type, the subtype and an optional count. The fifth word is
    // read below in every way one of them may need, and each command then tests only its own
    // reading.
    if (command == QLatin1String("silenceat") || command == QLatin1String("strayat")
        || command == QLatin1String("loseat") || command == QLatin1String("dropat")
        || command == QLatin1String("doubleat")) {
        uint8_t type = 0;
        uint8_t subtype = 0;
        if (!readByte(words.value(1), &type) || !readByte(words.value(2), &subtype)) {
            *error = QStringLiteral("%1 takes a type and a subtype").arg(command);
            return false;
        }
        bool number = true;
        const int nth = words.size() > 3 ? words.value(3).toInt(&number) : 1;
        bool msNumber = true;
        // For "doubleat 3 1 2 late" this conversion fails, which does no harm because only loseat
        // looks at msNumber and ms.
        const int ms = words.size() > 4 ? words.value(4).toInt(&msNumber) : 0;
        if (command == QLatin1String("loseat")
            && (!number || !msNumber || nth < 1 || nth > 1000 || ms < 0 || ms > 600000 || words.size() > 5)) {
            *error = QStringLiteral("loseat takes a type, a subtype, a count from 1 and a time");
            return false;
        }
        bool timesNumber = true;
        // The same word again, as a number of repeats. "dropat 3 1 2 3" lets the first matching
        // request pass and loses the three after it: the unit stores 1 to skip and 2 to lose after
        // the first loss.
        const int times = words.size() > 4 ? words.value(4).toInt(&timesNumber) : 1;
        if (command == QLatin1String("dropat")
            && (!number || nth < 1 || nth > 1000 || !timesNumber || times < 1 || times > 1000 || words.size() > 5)) {
            *error = QStringLiteral("dropat takes a type, a subtype, a count from 1 and a number of times");
            return false;
        }
        const bool sameKind = words.value(4) == QLatin1String("again");
        // "again" is a late copy too, one that waits for a request of the same kind. Without the
        // word the copy follows right behind the answer.
        const bool lateCopy = words.value(4) == QLatin1String("late") || sameKind;
        if (command == QLatin1String("doubleat")
            && (!number || nth < 1 || nth > 1000 || (words.size() > 4 && !lateCopy) || words.size() > 5)) {
            *error = QStringLiteral("doubleat takes a type, a subtype, a count from 1 and \"late\" or \"again\"");
            return false;
        }
        // The last branch stands for strayat, so a command added to the group above needs its own
        // branch before it. silenceat and strayat use only the type and the subtype.
        if (command == QLatin1String("silenceat"))
            unit.silenceAt(type, subtype);
        else if (command == QLatin1String("loseat"))
            unit.loseAnswerAt(type, subtype, nth, ms);
        else if (command == QLatin1String("dropat"))
            unit.dropRequestAt(type, subtype, nth, times);
        else if (command == QLatin1String("doubleat"))
            unit.doubleAnswerAt(type, subtype, nth, lateCopy, sameKind);
        else
            unit.strayAckAt(type, subtype);
        return true;
    }
    // Only wrongchannel and wronglist get this far; both take a single byte and arm a one-time
    // fault in the settings.
    uint8_t value = 0;
    if (!readByte(words.value(1), &value)) {
        *error = QStringLiteral("%1 takes a byte").arg(command);
        return false;
    }
    if (command == QLatin1String("wrongchannel"))
        settings.wrongChannelOnce(value);
    else
        settings.wrongListOnce(value);
    return true;
}

// nackat comes first because it acts on the unit alone and so works without a programming side;
// all after it goes through program and must stay behind the null check.
bool SimUnitControl::executeProgram(const QString &command, const QStringList &words, QString *error)
{
    if (command == QLatin1String("nackat")) {
        uint8_t type = 0;
        uint8_t subtype = 0;
        bool number = true;
        // Left out, the count is 1, so "nackat 3 1" refuses one request.
        const int count = words.size() > 3 ? words.value(3).toInt(&number) : 1;
        if (!readByte(words.value(1), &type) || !readByte(words.value(2), &subtype) || !number || count < 0) {
            *error = QStringLiteral("nackat takes a type, a subtype and a count");
            return false;
        }
        unit.nackAt(type, subtype, count);
        return true;
    }
    if (!program) {
        *error = QStringLiteral("no programming side");
        return false;
    }
    if (command == QLatin1String("reboot")) {
        // As a power cut takes the unit (its counters count a power failure).
        program->reboot(true);
        return true;
    }
    // The conditional below yields one of the two flags itself, not its value, so the assignment
    // lands in the flag that belongs to the command. "off" is stored as well and undoes an earlier
    // "on".
    if (command == QLatin1String("rebootack") || command == QLatin1String("stoprestarts")) {
        const QString how = words.value(1);
        if (how != QLatin1String("on") && how != QLatin1String("off")) {
            *error = QStringLiteral("%1 takes on or off").arg(command);
            return false;
        }
        (command == QLatin1String("rebootack") ? program->ackReboot : program->rebootAfterStop) =
            how == QLatin1String("on");
        return true;
    }
    // Of the commands execute() sends here only reboottime is left, so its name is not tested.
    bool number = false;
    const int ms = words.value(1).toInt(&number);
    if (!number || ms < 0 || ms > 600000) {
        *error = QStringLiteral("bad reboot time");
        return false;
    }
    program->rebootMs = ms;
    return true;
}
