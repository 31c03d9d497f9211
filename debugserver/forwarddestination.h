#pragma once
// Who may receive the forwarded debug stream. Unit debug output can hold anything the
// unit logs, so by default only terminal tools on this PC get it: the forward server
// listens on loopback. When the user names one other host in the Options dialog, the
// server listens on every address but still serves only that host and this PC. On this PC
// only processes of the user the server runs as are served (looked up where connections
// are taken).
#include <QHostAddress>
#include <QString>

// Empty text (or blanks) is no destination: a null address, *ok true. Otherwise the text
// must be one IPv4 address in full dotted form or one IPv6 address; anything else gives a null address and *ok false.
QHostAddress forwardDestinationFromText(const QString &text, bool *ok = nullptr);

// Loopback while no destination is named, every address otherwise.
QHostAddress forwardListenAddress(const QHostAddress &destination);

// A loopback peer always; otherwise only the named destination (an IPv4 address also
// in its IPv6-mapped form).
bool isAllowedForwardPeer(const QHostAddress &peer, const QHostAddress &destination);
