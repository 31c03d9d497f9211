#pragma once
// The byte traces of the endpoint. Packets that carry the unit's passwords, PIN and PUK
// (system, GPRS and GSM settings) or the temporary login code show their header only:
// a secret never reaches the log, whichever way the packet travels.
#include <QByteArray>
#include <QString>

// Hex of the packets, one by one, joined by " | ": several packets may travel back to
// back in one datagram. With asSent the bytes are as they go on the wire, scrambled when scrambling
// is on, and each packet is judged by its plain form. A packet whose length field does not
// fit ends the walk; the rest is reported by its size only.
QString klnbpTraceBytes(const QByteArray &bytes, bool asSent = false);
