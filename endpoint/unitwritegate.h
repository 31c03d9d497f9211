#pragma once
// The one gate every frame that writes a unit passes: a settings PUT (the identity among
// them), a command (a claim, a release, a restart, a CLI line, an output, a temporary code),
// a firmware request. A unit can restart as another one, or another unit can come up at its
// address, while Tarn waits for the user or for an answer: such a frame goes out only while
// the road holds a permit for the unit at its destination, which it obtains by comparing the
// unit's fixed settings with the unit it works with, right before. A wait for the user, a
// time-out that voids what was sent, or another destination ends the permit. Reading
// frames (requests, status, the discovery) pass freely.
#include <QHostAddress>
#include <QString>

#include <cstdint>

class UnitWriteGate
{
public:
    // Whether the frame (at least 9 bytes, unscrambled) writes the unit.
    static bool writes(const uint8_t *plain);

    // The unit answering at this address is the one the road works with.
    void grant(const QHostAddress &unit);
    // The unit may have changed since: no frame that writes goes out until it is compared again.
    void revoke(const char *why);
    // A frame that writes may go to this unit now.
    bool admits(const QHostAddress &unit) const;
    bool granted() const { return !permitted.isNull(); }

private:
    QHostAddress permitted;
};
