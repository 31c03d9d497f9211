#pragma once
// The frame that lets a unit go at the end of a session that holds its login: CMD_STOP_CONFIG
// for settings versions above 2; for versions 1 and 2 PUT_SYSTEM with the login flag cleared,
// carrying the system settings the store holds for the unit.
#include <QtGlobal>

#include <cstdint>

class KlnBp;

namespace unitrelease {

// Builds the frame into packet (KLCP_MAX_PACKET_SIZE bytes); its length, 0 when it cannot
// be built.
quint16 build(uint8_t *packet, int settingsVersion);

// Sends it at once, past whatever the endpoint holds back: the request in flight is
// abandoned. False when it could not be built or sent.
bool send(KlnBp *endpoint, int settingsVersion);

} // namespace unitrelease
