#pragma once
// GET routes of the unit list, the chosen unit's readiness and the end of the program.
class KlResponder;

namespace UnitRoutes {

// The unit list, 500 ms later, so that offers still on their way are in it.
void dialers(KlResponder &r);
// Ends the program through the exit action, which logs out of the unit first.
void quit(KlResponder &r);
// 412 while the chosen unit cannot be used, 409 while another user holds its login, else
// whether its editing session is there.
void locationReady(KlResponder &r);

} // namespace UnitRoutes
