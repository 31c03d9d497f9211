/*
 * Steps through a unit's settings groups one GET request at a time. SettingsReadStep holds the
 * position: start() sets the first kind, build() writes the request for the current position and
 * advance() moves on once the answer is in. parseSettingsAnswer goes by the kind in the packet,
 * not by the step. It needs the same settings version as build(), because both choose the GPRS
 * form by it.
 */
#include "statemachine/editing/settingsread.h"

#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"

#include <QCoreApplication>

namespace {

// The newer GPRS form: login and password of the schema's size.
constexpr uint8_t itemsPerRequest = 4;

// The source text is the lookup key in this context: a wording changed here no longer finds its
// translation, and Qt then shows the English text.
QString translated(const char *text)
{
    return QCoreApplication::translate("KL_EditSettings", text);
}

} // namespace

SettingsReadStep SettingsReadStep::start()
{
    SettingsReadStep step;
    step.kind = GET_SYSTEM;
    return step;
}

bool SettingsReadStep::advance()
{
    switch (kind) {
    case GET_SYSTEM:
        kind = GET_ETHERNET;
        return true;
    case GET_ETHERNET:
        kind = GET_SERVER;
        return true;
    case GET_SERVER:
        kind = GET_GPRS;
        return true;
    case GET_GPRS:
        kind = GET_GSM;
        return true;
    case GET_GSM:
        kind = GET_IO_CHANNEL;
        channel = 0;
        return true;
    case GET_IO_CHANNEL:
        // Raised before the test: after channel 7 it becomes 8, which ends the channels and starts
        // the call lists.
        if (++channel < KLCP_IO_CHANNELS)
            return true;
        kind = GET_CALLLISTS;
        list = 0;
        first = 0;
        last = itemsPerRequest - 1;
        return true;
    case GET_CALLLISTS:
        // With 8 entries to a list, 0-3 becomes 4-7; the next step gives last = 11, which is past
        // the list, so the range returns to 0-3 and list goes up by one.
        first = uint8_t(first + itemsPerRequest);
        last = uint8_t(last + itemsPerRequest);
        if (last >= KLCP_CALLLIST_ITEMS) {
            first = 0;
            last = itemsPerRequest - 1;
            ++list;
        }
        // After entries 4-7 of list 2, list is 3 and the read goes on with the system inputs.
        if (list < KLCP_CALLLIST_COUNT)
            return true;
        kind = GET_SYS_INPUTS;
        return true;
    case GET_SYS_INPUTS:
        kind = GET_MODEM;
        return true;
    // Reached from GET_MODEM, the last step, and from kind 0. The kind is then 0, for which
    // build() returns 0 and statusText() is empty, and a further call gives false again. A step
    // not made by start() therefore never gets going.
    default:
        kind = 0;
        return false;
    }
}

int SettingsReadStep::build(uint8_t *packet, int settingsVersion) const
{
    // The channel goes to the builder by address; the local copy keeps this const step out of its
    // reach.
    uint8_t ch = channel;
    switch (kind) {
    case GET_SYSTEM:
        return klcpKeyValPutSettingsSystem(packet, 0);
    case GET_ETHERNET:
        return klcpKeyValPutSettingsEthernet(packet, 0);
    case GET_SERVER:
        return klcpKeyValPutSettingsServer(packet, 0);
    case GET_GPRS:
        // Version 4 gets the V4 request and version 5 the newer one. parseSettingsAnswer makes the
        // same choice, and the two must change together.
        return settingsVersion >= firstVersionWithLongGprsLogin ? klcpKeyValPutSettingsGprs(packet, 0)
                                                                : klcpKeyValPutSettingsGprsV4(packet, 0);
    case GET_GSM:
        return klcpKeyValPutSettingsGsm(packet, 0);
    case GET_IO_CHANNEL:
        return klcpKeyValPutSettingsIoChannel(packet, &ch, 0);
    case GET_CALLLISTS:
        return klcpKeyValPutSettingsCallList(packet, list, first, last, 0);
    case GET_SYS_INPUTS:
        return klcpKeyValPutSettingsSysInputs(packet, 0);
    case GET_MODEM:
        return klcpKeyValPutSettingsModem(packet, 0);
    default:
        return 0;
    }
}

QString SettingsReadStep::statusText() const
{
    switch (kind) {
    case GET_SYSTEM:
        return translated("Get system settings ...");
    case GET_ETHERNET:
        return translated("Get ethernet settings ...");
    case GET_SERVER:
        return translated("Get SERVER settings ...");
    case GET_GPRS:
        return translated("Get GPRS settings ...");
    case GET_GSM:
        return translated("Get GSM settings ...");
    case GET_IO_CHANNEL:
        return translated("Get input/output nr: %1 ...").arg(channel);
    case GET_CALLLISTS:
        // The uint8_t values are formatted as numbers: list 1 with entries 4 to 7 reads "Get
        // calllist: 1 ids: 4-7 ...".
        return translated("Get calllist: %1 ids: %2-%3 ...").arg(list).arg(first).arg(last);
    case GET_SYS_INPUTS:
        return translated("Get settings system inputs ...");
    case GET_MODEM:
        return translated("Get Modem settings ...");
    default:
        return QString();
    }
}

QString SettingsReadStep::describe() const
{
    QString text = QString::fromLatin1(klcpSettingsKindName(kind));
    if (kind == GET_IO_CHANNEL)
        text += QStringLiteral(" %1").arg(channel);
    else if (kind == GET_CALLLISTS)
        text += QStringLiteral(" %1 %2-%3").arg(list).arg(first).arg(last);
    return text;
}

int parseSettingsAnswer(uint8_t *packet, int settingsVersion)
{
    // Handed to the I/O channel parser by address and not read afterwards, so the caller does not
    // learn the channel from here.
    uint8_t channel = 0;
    switch (klcpGetSettingsKind(packet)) {
    case GET_SYSTEM:
        return klcpKeyValGetSettingsSystem(packet);
    case GET_ETHERNET:
        return klcpKeyValGetSettingsEthernet(packet);
    case GET_SERVER:
        return klcpKeyValGetSettingsServer(packet);
    case GET_GPRS:
        return settingsVersion >= firstVersionWithLongGprsLogin ? klcpKeyValGetSettingsGprs(packet)
                                                                : klcpKeyValGetSettingsGprsV4(packet);
    case GET_GSM:
        return klcpKeyValGetSettingsGsm(packet);
    case GET_IO_CHANNEL:
        return klcpKeyValGetSettingsIoChannel(packet, &channel);
    case GET_CALLLISTS:
        return klcpKeyValGetSettingsCallList(packet);
    case GET_SYS_INPUTS:
        return klcpKeyValGetSettingsSysInputs(packet);
    case GET_MODEM:
        return klcpKeyValGetSettingsModem(packet);
    // A kind outside the nine groups is refused before any parser touches the store.
    default:
        return KLCP_ERR_MALFORMED;
    }
}
