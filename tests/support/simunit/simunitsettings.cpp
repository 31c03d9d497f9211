/*
 * Turns settings reads into packets that are built anew on each request, so no answer is kept here
 * between requests. The plain groups share one path: a table pairs a request kind with a packet
 * builder, and group() runs it. Channel and call-list reads need bytes from the request, so they
 * have methods of their own, which can also falsify one answer. The static functions work on the
 * image directly, without a request or any state of the object.
 */
#include "simunitsettings.h"

#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "settings/typedsettings.h"
#include "store/dbschema.h"
#include "store/dbstore.h"

namespace {

using GroupBuilder = int (*)(uint8_t *, int);

QByteArray packetBytes(const uint8_t *packet, int length)
{
    return QByteArray(reinterpret_cast<const char *>(packet), length);
}

SimReplies nack()
{
    uint8_t buf[KLCP_RESPONSE_SIZE];
    return {packetBytes(buf, klcpBuildResponse(buf, RESP_NACK))};
}

// A builder returns the packet length; zero or less means it had nothing to send, and the tool
// then gets RESP_NACK instead of an empty frame.
SimReplies group(GroupBuilder build)
{
    uint8_t buf[KLCP_MAX_PACKET_SIZE] = {};
    const int length = build(buf, 0);
    return length > 0 ? SimReplies{packetBytes(buf, length)} : nack();
}

// The settings version is looked up at each request, not when the handlers are added, so the form
// follows a table installed later.
int gprs(uint8_t *buf, int put)
{
    return altSettingsGetSchemaType() > 4 ? klcpKeyValPutSettingsGprs(buf, put) : klcpKeyValPutSettingsGprsV4(buf, put);
}

// Byte 8 of an answer replaced, the checksum made good again.
QByteArray withPrefixByte(uint8_t *buf, int length, uint8_t value)
{
    buf[KLCP_HEADER_SIZE] = value;
    // The last byte is the checksum over everything before it, so this must come after the
    // replacement; otherwise a tool would reject the frame as damaged instead of seeing a wrong
    // channel or list.
    buf[length - 1] = klcpChecksum(buf, size_t(length - 1));
    return packetBytes(buf, length);
}

} // namespace

SimUnitSettings::SimUnitSettings(std::function<void(const QString &)> reportLine)
    : report(std::move(reportLine))
{
}

void SimUnitSettings::addHandlers(SimUnitDispatcher &dispatcher)
{
    const struct {
        uint8_t kind;
        GroupBuilder build;
    } groups[] = {
        {GET_ETHERNET, klcpKeyValPutSettingsEthernet}, {GET_SERVER, klcpKeyValPutSettingsServer},
        {GET_GPRS, gprs},                               {GET_GSM, klcpKeyValPutSettingsGsm},
        {GET_SYS_INPUTS, klcpKeyValPutSettingsSysInputs}, {GET_MODEM, klcpKeyValPutSettingsModem},
    };
    for (const auto &g : groups) {
        // Copied so that the handler captures the pointer by value: the table is local and gone by
        // the time a request arrives.
        const GroupBuilder build = g.build;
        dispatcher.add(TP_SETTINGS, g.kind, [build](const SimRequest &) { return group(build); });
    }
    dispatcher.add(TP_SETTINGS, GET_IO_CHANNEL, [this](const SimRequest &request) { return ioChannel(request); });
    dispatcher.add(TP_SETTINGS, GET_CALLLISTS, [this](const SimRequest &request) { return callList(request); });
}

SimReplies SimUnitSettings::ioChannel(const SimRequest &request)
{
    // The channel number is the one byte a request must carry beyond the smallest packet; without
    // this check the read below could take a byte that was not sent.
    if (request.length < int(KLCP_MIN_PACKET_SIZE) + 1)
        return nack();
    uint8_t channel = request.packet[KLCP_HEADER_SIZE];
    uint8_t buf[KLCP_MAX_PACKET_SIZE] = {};
    const int length = klcpKeyValPutSettingsIoChannel(buf, &channel, 0);
    if (length <= 0)
        return nack();
    // Reached only once a real answer was built, so a refused request leaves the wrong byte armed
    // for the next one. -1 means none is armed, which keeps channel 0 usable.
    if (wrongChannel >= 0) {
        const uint8_t other = uint8_t(wrongChannel);
        wrongChannel = -1;
        return {withPrefixByte(buf, length, other)};
    }
    return {packetBytes(buf, length)};
}

SimReplies SimUnitSettings::callList(const SimRequest &request)
{
    if (request.length < int(KLCP_MIN_PACKET_SIZE) + 3)
        return nack();
    // Three bytes select the answer, the list first; only that first byte is replaced when a wrong
    // list is armed.
    const uint8_t *prefix = request.packet + KLCP_HEADER_SIZE;
    uint8_t buf[KLCP_MAX_PACKET_SIZE] = {};
    const int length = klcpKeyValPutSettingsCallList(buf, prefix[0], prefix[1], prefix[2], 0);
    if (length <= 0)
        return nack();
    if (wrongList >= 0) {
        const uint8_t other = uint8_t(wrongList);
        wrongList = -1;
        return {withPrefixByte(buf, length, other)};
    }
    return {packetBytes(buf, length)};
}

// Once a write fails, ok short-circuits the remaining ones, but DbStoreInit still runs on what was
// written before it.
bool SimUnitSettings::markImage()
{
    bool ok = true;
    for (int c = 0; c < int(KLCP_IO_CHANNELS); ++c)
        ok = ok && setQStringSetting(uint16_t(ioChannelBaseKey(c) + 6), QStringLiteral("Sim channel %1").arg(c), false);
    for (int list = 0; list < int(KLCP_CALLLIST_COUNT); ++list) {
        for (int item = 0; item < int(KLCP_CALLLIST_ITEMS); ++item) {
            // Each entry takes three keys in a row after the list's base key: name, number and a
            // small value. List 1, item 2 starts at base + 7 and gets "List 1 entry 2", "+310012"
            // and (8 + 2) % 3 = 1.
            const uint16_t key = uint16_t(callListBaseKey(list) + 1 + 3 * item);
            ok = ok && setQStringSetting(key, QStringLiteral("List %1 entry %2").arg(list).arg(item), false)
                && setQStringSetting(uint16_t(key + 1), QStringLiteral("+3100%1%2").arg(list).arg(item), false)
                && setUint8Setting(uint16_t(key + 2), (list * 8 + item) % 3, 255, false);
        }
    }
    DbStoreInit(0);
    return ok;
}

void SimUnitSettings::dump() const
{
    const SchemaEntry *table = altSettingsGetSchemaTable();
    const uint16_t rows = altSettingsGetSchemaCount();
    for (uint16_t i = 0; i < rows; ++i) {
        const SchemaEntry &row = table[i];
        if (row.size == 0 || row.size > KLCP_MAX_PACKET_SIZE)
            continue;
        QByteArray value(row.size, '\0');
        // A key the image does not hold is left out of the listing, not shown as zeros.
        if (getKeyValue(row.key, value.data(), row.size) < 0)
            continue;
        report(QStringLiteral("setting %1 %2").arg(row.key).arg(QString::fromLatin1(value.toHex())));
    }
}

bool SimUnitSettings::setValue(quint16 key, const QByteArray &bytes)
{
    // An unknown key or a size other than the row's gives false before anything is written.
    const SchemaEntry *row = altSettingsGetEntry(key);
    return row && row->size == bytes.size()
        && setRawSetting(key, reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size(), true);
}
