#pragma once
// The frame that lets a unit go at the end of a session that holds its login: CMD_STOP_CONFIG
// for settings versions above 2; for versions 1 and 2 PUT_SYSTEM with the login flag cleared
// and nothing else. The unit stores every pair it gets, and whatever the store holds of its
// system settings may be older than the unit's own: a unit can restart with another password
// or location name while Tarn works with it.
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
