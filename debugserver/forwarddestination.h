#pragma once
// Who may receive the forwarded debug stream. Unit debug output can hold anything the
// unit logs, so by default only terminal tools on this PC get it: the forward server
// listens on loopback. When the user names one other host in the Options dialog, the
// server listens on every address but still serves only that host and this PC. On this PC
// only processes of the user the server runs as are served (looked up where connections
// are taken).
#include "platform/net/peeruser.h"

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

// The one check of a forward client. A peer that is a socket of this machine (the lookup
// found its owner, or could not read it), whatever address it connected from, loopback or
// one of this PC's own, is let in only as a live socket of `ownUid`; a peer the lookup does
// not find here is on another host (a loopback one has gone) and is let in when it is the
// named destination. *refused tells why not.
bool isForwardPeerLetIn(const QHostAddress &peer, const QHostAddress &destination, const PeerUser::PeerOwner &owner,
                        uid_t ownUid, QString *refused);
