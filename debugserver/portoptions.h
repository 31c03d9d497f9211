#pragma once
// The debug server's command-line options "-udp_listen_port" and
// "-tcp_dbg_forward_listen_port".
#include <QStringList>
#include <QVariantMap>
#include <QtGlobal>

struct PortOptions
{
    bool given = false;         // a port option was on the command line
    quint16 udpListenPort = 0;  // valid when udpGiven
    bool udpGiven = false;
    quint16 forwardListenPort = 0; // valid when forwardGiven
    bool forwardGiven = false;
    QStringList refusedValues;  // values that are no port number; taken as 0
};

// Scans the arguments (the program path first). "-udp_listen_port" counts as given even
// without a value; "-tcp_dbg_forward_listen_port" only with one, and without one it ends
// the scan.
PortOptions scanPortOptions(const QStringList &arguments);

// What the options set in the shared settings store: the CLI server off and the ports
// given. Nothing without a port option.
QVariantMap portOptionSettings(const PortOptions &options);
