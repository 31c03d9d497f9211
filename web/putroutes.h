#pragma once
// PUT routes: one settings group of the selected unit from the request body, the group's
// JSON object. The path is checked against the state when the request arrives; the body
// goes to the editing state's applier once it is complete. A PUT reply has no body: 200
// when the group was written and staged, 400 when it was not.
class KlResponder;

namespace PutRoutes {

// On arrival. The fixed settings: while KL_ProgInit or KL_EditSettings is active (401
// unless editing them is allowed, 501 in any other state).
void fixed(KlResponder &r);
// On arrival, with an editing session: the group of the path.
void group(KlResponder &r);

// Once the body is complete: the applier of the request's group, if its state is still
// there. A body that is no JSON object is refused before any applier sees it.
void bodyEnded(KlResponder &r);

} // namespace PutRoutes
