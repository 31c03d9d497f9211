#pragma once
// The frame that lets a unit go at the end of a session that holds its login: CMD_STOP_CONFIG
// for settings versions above 2; for versions 1 and 2 PUT_SYSTEM with the login flag cleared
// and nothing else. The unit stores every pair it gets, and whatever the store holds of its
// system settings may be older than the unit's own: a unit can restart with another password
// or location name while Tarn works with it.
#include <QtGlobal>

#include <cstdint>
#include <functional>

class KlnBp;
class UnitSession;

namespace unitrelease {

// Builds the frame into packet (KLCP_MAX_PACKET_SIZE bytes); its length, 0 when it cannot
// be built.
quint16 build(uint8_t *packet, int settingsVersion);

// Sends it past whatever the endpoint holds back (the request in flight is abandoned), and
// again until the unit confirms it (UnitAsk, a few seconds at most): at once while the road
// holds the permit for the unit (compared, and no wait since), else, as each time again,
// once the unit answering is the one the image holds (MAC address, serial number,
// hardware). Another unit is not let go, as it holds no login of this session, nor one that
// does not answer the comparison, which may be another. A unit not let go is said in the log
// and the status line, with what to do; the session owes it a release (UnitSession::
// oweRelease) until one is confirmed. The asking lives with the endpoint, so it outlasts the
// state that asks for it. done (when given) hears whether the unit confirmed it. False when
// the frame could not be built or asked for.
bool send(KlnBp *endpoint, int settingsVersion, UnitSession *session = nullptr,
          std::function<void(bool letGo)> done = {});

// The claim of the session's selected unit goes out: the unit may take it whatever becomes
// of its answer, so a release is owed to it (UnitSession::oweRelease) until one is confirmed.
// What names the unit in its image, and settingsVersion, are kept for payOwed.
void recordClaim(UnitSession *session, int settingsVersion);

// A unit the session owes a release offered itself at ip while Tarn waits for a selection:
// it is let go as a release at a session's end is, compared before with what named it when
// its claim went out (MAC address, serial number, hardware). False when none is owed, a
// release or an activation is under way, or it cannot be asked.
bool payOwed(KlnBp *endpoint, UnitSession *session, const QString &mac, const QString &ip);

// A release waits for its confirmation (at most a few seconds): the program's end waits too.
bool pending(const KlnBp *endpoint);
// How long a release waits at most, in real time (its waits are not scaled in tests).
int boundMs();

} // namespace unitrelease
