/*
 * Builds the two debug endpoints from pairs of numeric settings, holding each address as text that
 * isUsable() parses back.
 */
#include "debug/debugtargets.h"

#include "platform/net/ipv4text.h"
#include "settings/typedsettings.h"

namespace {

DebugTarget readTarget(quint16 addressKey, quint16 portKey)
{
    DebugTarget target;
    const SchemaEntry *entry = nullptr;
    quint32 address = 0;
    getUint32Setting(addressKey, entry, address);
    target.ipAddr = ipv4ToText(address);
    getUint16Setting(portKey, entry, target.port);
    return target;
}

} // namespace

bool DebugTarget::isUsable() const
{
    bool ok = false;
    const quint32 address = textToIpv4(ipAddr, &ok);
    return ok && address != 0 && port != 0;
}

DebugTargets readDebugTargets()
{
    DebugTargets targets;
    targets.cliServer = readTarget(2014, 2015);
    targets.debugServer = readTarget(2012, 2013);
    return targets;
}
