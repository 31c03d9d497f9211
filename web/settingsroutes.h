#pragma once
// GET routes of the unit's settings groups, written from its settings image by the
// settings converter.
class KlResponder;

namespace SettingsRoutes {

// Before the editing session has read the unit: an empty 200.
void systemBeforeEditing(KlResponder &r);

// With the editing session. "/settings/fixed" is 412 while the chosen unit cannot be used.
void fixed(KlResponder &r);
void systemInputs(KlResponder &r);
void system(KlResponder &r);
void ethernet(KlResponder &r);
void server(KlResponder &r);
void gprs(KlResponder &r);
void gsm(KlResponder &r);
void channelNames(KlResponder &r);
// The channel in the query, 0 to 7; any other value or no query: 501.
void channel(KlResponder &r);
void tempUnits(KlResponder &r);
// The list in the query, 0 to 2 (other values: 501); all three without a query.
void callList(KlResponder &r);
void modem(KlResponder &r);

} // namespace SettingsRoutes
