#pragma once
// The UDP ports on which Tarn hears the units are its own: no other program, the user's own
// included, can bind beside them and take the units' datagrams. The unit reply port is
// bound twice, on the adapter's address and on every address for the units' broadcast
// answers: those two share it with each other only (OwnPort).
#include <QHostAddress>
#include <QList>
#include <QString>

class QUdpSocket;

// Binds `socket` to the IPv4 `address` and `port` so that no other program can bind beside
// it; `beside` are Tarn's own sockets that may share the port with it (those not bound to
// that port are passed over). False with *error set when it cannot; *inUse (if given) tells
// whether another socket holds the address and port.
bool bindOwnUdpPort(QUdpSocket *socket, const QHostAddress &address, quint16 port, QString *error,
                    bool *inUse = nullptr, const QList<const QUdpSocket *> &beside = {});
