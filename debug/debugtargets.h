#pragma once
// The debug endpoints that a unit names in its Ethernet settings: the debug server for its
// datagrams (keys 2012 and 2013) and the command-line server (keys 2014 and 2015).
#include <QString>
#include <QtGlobal>

struct DebugTarget
{
    QString ipAddr; // dotted IPv4 text
    quint16 port = 0;

    // An address and a port that name a server. Port 0 names none; neither does the address
    // 0.0.0.0 of an unset key, which Linux would take as this PC itself.
    bool isUsable() const;
};

struct DebugTargets
{
    DebugTarget cliServer;
    DebugTarget debugServer;
};

// Reads the four keys from the store's newest values; a key that cannot be read counts as 0.
DebugTargets readDebugTargets();
