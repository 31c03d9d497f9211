#pragma once
// The local ports of the debug relay. The defaults are the ports the units and the web
// application use; tests give 0 so that the system chooses free ones.
#include <QtGlobal>

struct DebugPorts
{
    quint16 webSocket = 13031; // the web application's console, on 127.0.0.1
    quint16 cliTcp = 10233;    // the units' command-line connections, on the adapter's address
    quint16 dbgUdp = 10223;    // the units' debug datagrams, on the adapter's address
};
