#pragma once
// The hidden command-line access code that unlocks editing of the fixed settings. Only
// scrambled forms of the accepted codes are configured (TarnConfig::accessCodes); the
// argument is scrambled with the store's password scrambler and compared with them.
// Neither the argument nor its scrambled form is ever logged.
#include <QString>
#include <QStringList>

// The store's password scrambler: writes the scrambled form of a NUL-terminated text,
// zero-padded to len bytes, into dst (len bytes).
using PasswordScrambler = void (*)(char *dst, const char *src, int len);

// An argument of exactly 12 characters that begins and ends with "-" is tried as a code.
bool isAccessCodeCandidate(const QString &argument);

// Lower-case hex text of the scrambled UTF-8 bytes of the argument; empty without a scrambler.
QByteArray scrambledAccessCode(const QString &argument, PasswordScrambler scrambler);

// True when the argument is a candidate whose scrambled form is one of the accepted forms.
bool isAccessCodeAccepted(const QString &argument, PasswordScrambler scrambler, const QStringList &acceptedForms);

// The scrambler used by the command line: the store's password scrambler unless a test
// sets its own (null accepts no code).
PasswordScrambler accessCodeScrambler();
PasswordScrambler storeAccessCodeScrambler();
void setAccessCodeScrambler(PasswordScrambler scrambler);
