#pragma once
// The unit reply port is bound twice by Tarn: on the adapter's address, and on every address
// for the units' broadcast answers. The two share it through SO_REUSEPORT, which the kernel
// grants only to sockets of one user, never through SO_REUSEADDR, beside which any local
// process could bind and take the unit's answers.
#include <QHostAddress>
#include <QString>

class QUdpSocket;

// Binds `socket` to the IPv4 `address` and `port` so that only sockets of this user can
// bind beside it. False with *error set when it cannot; *inUse (if given) tells whether
// another socket holds the address and port.
bool bindSharedWithOwnUser(QUdpSocket *socket, const QHostAddress &address, quint16 port, QString *error,
                           bool *inUse = nullptr);
