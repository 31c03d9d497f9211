#include "endpoint/unitwritegate.h"

#include "frame/tarnconstants.h"
#include "protocol/klcppacket.h"

namespace {

// Settings kinds above this one put what they carry into the unit.
constexpr uint8_t lastGetKind = 10;

} // namespace

bool UnitWriteGate::writes(const uint8_t *plain)
{
    switch (klcpGetType(plain)) {
    case TP_COMMAND:
    case TP_SW_UPDATE:
        return true;
    case TP_SETTINGS:
        return klcpGetSettingsKind(plain) > lastGetKind;
    case TP_ALL_STATUS:
        // The even kinds put status records.
        return klcpGetSubtype(plain) % 2 == 0;
    default:
        return false;
    }
}

void UnitWriteGate::grant(const QHostAddress &unit)
{
    permitted = unit;
}

void UnitWriteGate::revoke(const char *why)
{
    if (!permitted.isNull())
        qCDebug(klnbp_d).noquote() << "UnitWriteGate: permit for" << permitted.toString() << "ended:" << why;
    permitted.clear();
}

bool UnitWriteGate::admits(const QHostAddress &unit) const
{
    return !permitted.isNull() && permitted == unit;
}
