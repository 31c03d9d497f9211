#pragma once
// The editing session of the unit session as the routes see it: null while the session has
// no editing state (none, or it has not yet read the unit's settings).
class EditingSession;
class UnitSession;

EditingSession *editingSessionOf(const UnitSession &session);
