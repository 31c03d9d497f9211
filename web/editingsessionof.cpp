/*
 * Gives the session's editing state to callers as an EditingSession pointer.
 */
#include "web/editingsessionof.h"

#include "session/unitsession.h"
#include "statemachine/states/kleditsettings.h"

EditingSession *editingSessionOf(const UnitSession &session)
{
    return session.editSettingsState;
}
