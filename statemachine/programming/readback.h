#pragma once
// The proof that a unit holds what a programming wrote. Its acknowledgements name no request:
// a doubled one fits the place of a write that was lost. What a unit answers to a GET names
// its group (and channel, or call list and entries), so each group written is read back and
// compared with the values its frame carried.
#include <QByteArray>
#include <QString>

#include <cstdint>

namespace readback {

// The request (as it goes to the unit) that reads back the group a settings PUT frame (as
// sent) writes; empty for any other frame. PUT_FIXED is not read back: its acknowledgement
// names it, and the unit keeps of it only what its write-allow flag lets it.
QByteArray requestFor(const QByteArray &put, int settingsVersion);

// What the unit's answer to that request (validated, unscrambled) holds otherwise than the
// frame wrote, as "locationName Programmed place, now Simulated unit"; empty when it holds
// every value (a password is named, never shown). The unit's own login flag and note of changed settings are not compared.
QString differences(const QByteArray &put, const uint8_t *reply, int settingsVersion);

} // namespace readback
