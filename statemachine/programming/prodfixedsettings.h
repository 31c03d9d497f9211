#pragma once
// Production mode: the unit's identity from the production parameters, laid over the fixed
// settings that the store holds (the unit's own reply). The settings version, the software
// version and the flags stay as the unit reported them.
class UnitSession;
struct ProductionParams;

namespace prodfixed {

// The production parameters that the session was started with.
ProductionParams paramsOf(const UnitSession &session);

// Writes MAC, serial, hwtype, vlktype, hwrevision, hwmodification and special into the
// store and commits. Refused values write nothing; a failed write skips the rest (what was
// written stays committed). False in both cases, which the caller must not send on.
bool storeFixedSettingsFmProdParams(const ProductionParams &params);

} // namespace prodfixed
