#pragma once
// IPv4 addresses as dotted texts and as inet_addr values: the first number of the
// dotted text in the lowest byte, so "192.168.1.10" is 0x0A01A8C0.
#include <QString>
#include <QtGlobal>

QString ipv4ToText(quint32 value);
// Accepts exactly four decimal numbers 0 to 255 joined by "." (no leading zeros, blanks,
// octal, hexadecimal or shorter forms). An invalid text gives 0 and *ok false; the caller
// must not mistake it for an address.
quint32 textToIpv4(const QString &text, bool *ok = nullptr);
