#pragma once
// The options of Tarn's command line, read in one pass. Each argument runs through the
// option tests in a fixed order; an option that takes a value moves on to it, and the
// tests that follow in the same pass look at that value. An option whose value would be
// missing (it stands last) is ignored.
#include "frame/productionparams.h"

#include <QString>
#include <QStringList>

struct CommandLineOptions
{
    static constexpr quint16 initialBroadcastPort = 57985;

    // The unit protocol's destination port after "-udp_broadcast_nr" (basePort without it).
    quint16 broadcastPort = initialBroadcastPort;
    bool debugMode = false;
    bool encrypt = false;
    bool ioStatusPolling = true;
    bool allowEditFixedSettings = false;
    QString macToSelect;
    QString swDnldUrl; // set with swDnldUrlGiven
    bool swDnldUrlGiven = false;
    bool simIoStatusRequested = false;
    bool simCrash = false;
    bool eraseSettings = false; // "-eps"
    bool forceUpdate = false;
    bool noSwUpgr = false; // "-noswupgr" anywhere on the line, the program path included
    quint16 udpDbgPort = 0;

    // "-production_ini": the parameters of the last file read, and whether a file
    // without exactly eight keys stopped the parsing (the arguments after it are not read;
    // production.error says why).
    ProductionParams production;
    bool productionIniFailed = false;
    int productionIniKeysFound = 0;

    static CommandLineOptions parse(const QStringList &arguments, quint16 basePort = initialBroadcastPort);
};
