#pragma once
// POST routes: choosing a unit and logging in to it, the unit search, programming the
// staged settings, the factory reset, the debug actions, the settings-file export and
// import, outputs, pulse counters and the end of the program. A route decides on arrival
// whether it takes the request, from the state that is active then; it acts and answers
// once the body is complete, after checking that what it acts on is still there.
class KlResponder;

namespace PostRoutes {

// A search asked while the machine is busy looks again every tick; after its ticks it
// starts, waits on while the firmware check or update holds the unit, or ends without a
// search when no editing session is there.
constexpr int searchTickMs = 1000;
constexpr int searchTicks = 6;

// On arrival, whatever state is active.
void selectLocation(KlResponder &r);
void searchLocations(KlResponder &r);
// On arrival, while a state is active.
void loginPasswd(KlResponder &r);
void loginTempPasswd(KlResponder &r);
// While CheckLogin is active: the system settings document (without the login password)
// once the unit's system settings are there, after which CheckLogin sends the unit a
// temporary code; 503 when they do not come or without CheckLogin.
void loginForgotPasswd(KlResponder &r);
void loginLogoutUser(KlResponder &r);
// On arrival, with an editing session.
void programSettings(KlResponder &r);
// Without one: 200 at once while KL_ProgSettings programs the factory settings, else 424.
void programSettingsWithoutEditing(KlResponder &r);
void resetToFactory(KlResponder &r);
void cliCommand(KlResponder &r);
void debugLevel(KlResponder &r);
void openLogFile(KlResponder &r);
void exportSettings(KlResponder &r);
void importSettings(KlResponder &r);
void setOutput(KlResponder &r);
void resetPulseCounters(KlResponder &r);
void exitTarn(KlResponder &r);

// Once the body is complete: acts by the request's kind and answers.
void bodyEnded(KlResponder &r);
// A tick of the wait after "/searchLocations".
void searchTick(KlResponder &r);

} // namespace PostRoutes
