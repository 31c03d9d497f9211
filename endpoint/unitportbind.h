#pragma once
// The UDP ports on which Tarn hears the units are its own: no other program, the user's own
// included, can bind beside them and take the units' datagrams (OwnPort). Each socket is
// bound alone; Tarn's sockets on the unit reply port are on distinct addresses (the
// adapter's, and the broadcast addresses), which share nothing.
#include <QHostAddress>
#include <QString>

class QUdpSocket;

// Binds `socket` to the IPv4 `address` and `port` so that no other program can bind beside
// it. False with *error set when it cannot; *inUse (if given) tells whether another socket
// holds the address and port.
bool bindOwnUdpPort(QUdpSocket *socket, const QHostAddress &address, quint16 port, QString *error,
                    bool *inUse = nullptr);
