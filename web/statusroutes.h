#pragma once
// GET routes of the unit's live status, the result of programming and the debug relay's
// trace lines. A unit whose firmware is older than 1.2.0 reports its status only in its
// all-status replies, whose records the editing session keeps; for the others the store's
// status area holds it.
class KlResponder;

namespace StatusRoutes {

// Before the editing session has read the unit, or after it: no programming confirmed.
void programResultBeforeEditing(KlResponder &r);

void systemInputs(KlResponder &r);
void ioChannels(KlResponder &r);
void gsm(KlResponder &r);
// "{}" for old firmware, which has no counters.
void counters(KlResponder &r);
void programResult(KlResponder &r);
void traceData(KlResponder &r);

} // namespace StatusRoutes
