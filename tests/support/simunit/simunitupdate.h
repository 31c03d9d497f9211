#pragma once
// The firmware-update side of the simulated unit. UPD_ERASE_IMG empties the image area,
// UPD_WRITE_BLK keeps each block whose CRC matches at its place (block k at 256 x (k - 1)),
// UPD_VERIFY_CRC checks the length and the CRC of what the area holds, and UPD_ACTIVATE_IMG
// of a verified image restarts the unit (no answer) with the version found in the image
// ("KL-1.6.5" gives 1.6.5) as its software version and its login flag cleared. Refusing
// or ignoring requests goes through the unit's own "nackat" and "silenceat".
//
// Control: "upd drop <block> [<n>]" drops the answer to the next n writes of that block
// (the block is kept); "upd image" reports "updimage <size> <md5> <swversion>".
// Reports: "upd erase", "upd block <nr> <n> ok|badcrc", "upd drop <nr>",
// "upd verify <length> <crc> ok|bad", "upd activate <version>|refused".
#include "simunitdispatcher.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class SimUnitUpdate
{
public:
    // reboot takes the unit down for its restart.
    SimUnitUpdate(std::function<void(const QString &)> report, std::function<void()> reboot);

    void addHandlers(SimUnitDispatcher &dispatcher);
    // One "upd" command (its words after "upd"); false and *error when unusable.
    bool execute(const QStringList &words, QString *error);

private:
    SimReplies erase();
    SimReplies writeBlock(const SimRequest &request);
    SimReplies verify(const SimRequest &request);
    SimReplies activate();

    std::function<void(const QString &)> report;
    std::function<void()> reboot;
    QByteArray image;
    bool verified = false;
    int dropBlock = -1;
    int dropCount = 0;
};
