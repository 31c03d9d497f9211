#pragma once
// Tells the unit to switch to the firmware image it holds (UPD_ACTIVATE_IMG), and makes sure
// it did. The unit does not answer the activation: it restarts into the image. So after
// each send, once a restart's time has passed, its fixed settings are asked (UnitAsk) until
// they show no image waiting any more; a unit that still holds its image waiting did not get
// the activation, which then goes again, to the unit just compared (the endpoint's gate).
// A unit that does not show it within the bounds is said in the log and the status line,
// with what to do. The asking lives with the endpoint, so it outlasts the state that asked.
class KlnBp;
class UnitSession;

namespace unitactivation {

// The caller holds the gate's permit for the unit (compared right before). False when
// nothing could be sent.
bool send(KlnBp *endpoint, UnitSession *session);

// An activation is under way: sent, and not yet shown taken or given up.
bool pending(const KlnBp *endpoint);

} // namespace unitactivation
