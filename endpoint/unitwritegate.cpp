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

bool UnitWriteGate::restarts(const uint8_t *plain)
{
    if (klcpGetType(plain) == TP_SW_UPDATE)
        return true;
    if (klcpGetType(plain) != TP_COMMAND)
        return false;
    switch (klcpGetSubtype(plain)) {
    case CMD_REBOOT:
    case CMD_STOP_SETTINGS:
    case CMD_CLEAR_FLASH:
        return true;
    default:
        return false;
    }
}

void UnitWriteGate::grant(const QHostAddress &unit, const QString &mac)
{
    if (unit != permitted || mac.toUpper() != permittedMac)
        flagRead = false;
    permitted = unit;
    permittedMac = mac.toUpper();
}

void UnitWriteGate::revoke(const char *why)
{
    if (!permitted.isNull())
        qCDebug(klnbp_d).noquote() << "UnitWriteGate: permit for" << permitted.toString() << "ended:" << why;
    permitted.clear();
    permittedMac.clear();
    flagRead = false;
    readingUsedUp = false;
}

void UnitWriteGate::flagAllowsWrites()
{
    flagRead = !permitted.isNull();
}

bool UnitWriteGate::admits(const QHostAddress &unit) const
{
    return !permitted.isNull() && permitted == unit;
}

QString UnitWriteGate::refusal(const QHostAddress &unit, const uint8_t *plain) const
{
    if (!admits(unit))
        return QStringLiteral("the unit at %1 is not known to be the one compared").arg(unit.toString());
    if (flagRead || !loginCheck)
        return QString();
    return loginCheck(permittedMac, plain);
}

void UnitWriteGate::sent(const uint8_t *plain)
{
    // The unit that restarts holds no flag the reading saw; what it holds after is read again.
    readingUsedUp = flagRead && restarts(plain);
    if (readingUsedUp)
        flagRead = false;
    // A restart command ends any login the unit holds; a firmware frame restarts it only
    // once activated, which its own road follows.
    restartWentLast = restarts(plain) && klcpGetType(plain) == TP_COMMAND;
    if (restartWentLast && restartNote)
        restartNote(permittedMac, true);
}

void UnitWriteGate::refused()
{
    if (readingUsedUp && !permitted.isNull())
        flagRead = true;
    readingUsedUp = false;
    if (restartWentLast && restartNote)
        restartNote(permittedMac, false);
    restartWentLast = false;
}
