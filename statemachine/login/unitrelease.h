#pragma once
#include "statemachine/editing/unitidentity.h"
// The frame that lets a unit go at the end of a session that holds its login: CMD_STOP_CONFIG
// for settings versions above 2; for versions 1 and 2 PUT_SYSTEM with the login flag cleared
// and nothing else. The unit stores every pair it gets, and whatever the store holds of its
// system settings may be older than the unit's own: a unit can restart with another password
// or location name while Tarn works with it.
#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <functional>

class KlnBp;
class ProgrammingEngine;
class QObject;
class UnitSession;

namespace unitrelease {

// Builds the frame into packet (KLCP_MAX_PACKET_SIZE bytes); its length, 0 when it cannot
// be built.
quint16 build(uint8_t *packet, int settingsVersion);

// Sends it past whatever the endpoint holds back (the request in flight is abandoned), and
// again until the unit confirms it (UnitAsk, a few seconds at most): at once while the road
// holds the permit for the unit (compared, and no wait since), else, as each time again,
// once the unit answering is the one the image holds (MAC address, serial number,
// hardware). Only the road that holds the unit's login (or whose claim is still out) asks
// it: the flag names no owner, so once the unit may have changed hands no release goes.
// Another unit is not let go, nor one that does not answer the comparison, which may be
// another. A unit not let go is said in the log and the status line, with what to do, and
// the session remembers that it may keep this Tarn's login (UnitSession::ownLoginMayRemain).
// The asking lives with the endpoint, so it outlasts the state that asks for it; an asking
// that goes with its endpoint (the link ended) counts as not confirmed. A login whose
// counters Tarn knows is let go only once they are read again and say the unit has not
// restarted since. False when the frame could not be built or asked for.
bool send(KlnBp *endpoint, int settingsVersion, UnitSession *session = nullptr);

// A unit whose release was not confirmed answers again at ip (an offer) while the machine
// waits for a selection: where the unit's counters were known at its login, they are read
// and the release goes only if they say it has not restarted since; else nothing goes and
// the user is told that it holds no login of this Tarn. False when nothing was asked (nothing
// owed, the endpoint busy, or a chain under way).
// atSelection: the unit was selected and its login waits for this (pending) before it begins.
bool sendOwed(KlnBp *endpoint, UnitSession *session, const QString &mac, const QString &ip, bool atSelection = false);

// A programming's frame that lets the unit go as the release does: system settings that
// carry the login flag cleared (after a system setting changed, the factory settings).
bool clearsLoginFlag(const QByteArray &plain);
// Tells the road's session of each such frame of the engine's that goes out, and of each the
// unit holds once read back (UnitSession::loginFlagClearOut, loginFlagCleared): an
// acknowledgement alone does not say the unit took the frame (a doubled one may answer a
// frame lost on its way), and a login thought gone would leave the unit locked by this
// Tarn's own flag. session() is the road's session as the frame goes, context the road;
// systemRead(), where given, the unit's system settings as read before the programming,
// which tell later whether the unit took such a frame that went unanswered. The endpoint's
// gate lets the pass go on after such a frame once the unit acknowledged or holds it.
void followFlagClears(ProgrammingEngine &engine, QObject *context, const std::function<UnitSession *()> &session,
                      const std::function<unitidentity::Identity()> &systemRead = {});

// A release waits for its confirmation (at most a few seconds): the program's end waits too.
bool pending(const KlnBp *endpoint);
// How long a release waits at most, in real time (its waits are not scaled in tests): its
// sends and comparisons, and the last send's response time-out.
int boundMs();

} // namespace unitrelease
