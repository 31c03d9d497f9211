#pragma once
// OpenPGP bytes that a man in the middle could serve as a download's signature.
#include <QByteArray>

namespace tarntest {

// An OpenPGP packet in the new format with a four-byte length.
QByteArray openPgpPacket(int tag, const QByteArray &body);

// A compressed message holding a gibibyte of zeros as literal data, compressed three times
// over into a few hundred bytes: gpgv works on it for seconds before it refuses it.
QByteArray compressedMessage();

} // namespace tarntest
