#pragma once
// The modem-update batch files: one "Update_<serial>_port_<port>.bat" per discovered unit,
// each running the maker's update tool Rmup.exe against the unit, for the user to start.
// The serial number and address come from the units' offers over the network, so a unit is
// given a file only when its serial number is a plain serial (letters, digits, "_", "-")
// and its address a dotted IPv4 address: nothing of it can leave the folder or reach the
// command interpreter as a command.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class DialerList;

namespace ModemBatchFiles {

constexpr int firstPort = 8081;

struct Unit
{
    QString serial;
    QString ip;
};

struct Outcome
{
    QStringList written;  // paths of the files written
    QStringList refused;  // why a unit got no file, one line per unit
    QStringList failed;   // paths that could not be written
    int removed = 0;      // old batch files of this tool deleted
};

// At most 12 characters (the unit's 13-byte serial field), first a letter or digit.
bool isBatchSerial(const QString &serial);

// "Update_%1_port_%2.bat".
QString fileName(const QString &serial, int port);
// Five lines, each ending in CR LF, in the local 8-bit code page.
QByteArray content(const QString &serial, const QString &ip, int port);

// Deletes this tool's own batch files in folder, in-process: regular files (and links)
// named "Update_<serial>_port_<number>.bat"; every other file stays. Returns how many.
int removeOwnBatchFiles(const QString &folder);

// Removes the old files, then writes one file per unit, the ports counting up from
// firstPort in list order (a refused unit keeps its port, so the ports follow the list).
Outcome generate(const QString &folder, const QList<Unit> &units);

QList<Unit> unitsOf(const DialerList &list);

} // namespace ModemBatchFiles
