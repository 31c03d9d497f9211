/*
 * Checks a command-line argument against configured scrambled codes: its shape first, then its
 * scrambled bytes as hex text. The scrambler is passed in as a function, and the one in current
 * use is kept in a variable of the process. That variable has no lock, so it is to be set before
 * arguments are parsed.
 */
#include "frame/accesscode.h"

#include "protocol/klcpscrambler.h"

#include <QByteArray>

namespace {

// The store's password scrambling, the same one that keeps the unit's login password.
void storePasswordScrambler(char *dst, const char *src, int len)
{
    klcpScramblePassword(reinterpret_cast<uint8_t *>(dst), src, len);
}

PasswordScrambler currentScrambler = &storePasswordScrambler;

} // namespace

bool isAccessCodeCandidate(const QString &argument)
{
    // size() counts UTF-16 units, not bytes; with characters outside ASCII the UTF-8 text that
    // gets scrambled is longer than 12.
    return argument.size() == 12 && argument.startsWith(QLatin1Char('-')) && argument.endsWith(QLatin1Char('-'));
}

QByteArray scrambledAccessCode(const QString &argument, PasswordScrambler scrambler)
{
    if (!scrambler)
        return {};
    const QByteArray bytes = argument.toUtf8();
    // The scrambler reads a NUL-terminated text and writes exactly len bytes.
    QByteArray source = bytes;
    source.append('\0');
    // Twelve ASCII characters give 12 scrambled bytes and so 24 hex digits.
    QByteArray scrambled(bytes.size(), '\0');
    scrambler(scrambled.data(), source.constData(), bytes.size());
    return scrambled.toHex();
}

bool isAccessCodeAccepted(const QString &argument, PasswordScrambler scrambler, const QStringList &acceptedForms)
{
    if (!isAccessCodeCandidate(argument) || !scrambler)
        return false;
    const QString form = QString::fromLatin1(scrambledAccessCode(argument, scrambler));
    for (const QString &accepted : acceptedForms) {
        // The comparison is exact, so an accepted form written with upper-case hex digits never
        // matches.
        if (form == accepted)
            return true;
    }
    return false;
}

PasswordScrambler storeAccessCodeScrambler()
{
    return &storePasswordScrambler;
}

PasswordScrambler accessCodeScrambler()
{
    return currentScrambler;
}

void setAccessCodeScrambler(PasswordScrambler scrambler)
{
    currentScrambler = scrambler;
}
