#pragma once
// The shape of a detached OpenPGP signature file, checked before gpgv reads it: one or more
// complete signature packets and nothing else. A detached signature is a few hundred bytes;
// anything else that gpgv would accept as a "signature" (a signed message, compressed data,
// keys) can keep it busy for minutes and is refused at once.
#include <QByteArray>
#include <QString>

// The largest signature file read: a few signatures of a few hundred bytes each.
constexpr qint64 maxSignatureSize = 4 * 1024;

// True when bytes are one or more signature packets in the old or the new packet format,
// each with a definite length and a known signature version; otherwise false with why.
bool isDetachedSignature(const QByteArray &bytes, QString *why);
