// Fuzz target of the KLCP receive path: a datagram is unscrambled, validated and handed to
// every parser of received packets, the key/value ones writing into a settings image.
//
// Input byte 0 chooses the conditions, the rest is the datagram:
//   bit 0     scrambling flag
//   bit 1     unscramble with the length taken from the packet (n = 0)
//   bit 2     after unscrambling, repair the checksum of a length that fits the datagram,
//             so mutated bodies reach the parsers
//   bit 3     write-allow flag of the fixed settings parser
//   bits 4-6  installed schema table: settings version 1 to 5 (0, 6, 7: built-in)
#include "fuzzimagefile.h"
#include "protocol/klcpallstatus.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcpdiscovery.h"
#include "protocol/klcpkeyval.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"
#include "protocol/klcpstatuskeyval.h"
#include "protocol/klcpupdate.h"
#include "protocol/settingsmessages.h"
#include "schemas/tables/schematables.h"
#include "store/boardflash.h"
#include "store/dbschema.h"
#include "store/dbsprint.h"
#include "store/dbstore.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <vector>

namespace {

char imagePath[64];
unsigned runsSinceFreshImage = 0;

void freshImage()
{
    if (Board_Flash_Open(imagePath, 1) != 1) {
        fprintf(stderr, "cannot open the settings image %s\n", imagePath);
        abort();
    }
    DbStoreInit(0);
    runsSinceFreshImage = 0;
}

void removeImage()
{
    Board_Flash_Close();
    unlink(imagePath);
}

void installSchema(unsigned choice)
{
    uint16_t count = 0;
    const SchemaEntry *table = schemaTableOfVersion(static_cast<int>(choice), &count);
    altSettingsSetSchemaTable(table, count);  // null: the built-in table
    altSettingsSetSchemaType(choice >= 1 && choice <= 5 ? static_cast<int>(choice) : 5);
}

void parseFixedLayouts(uint8_t *pkt)
{
    uint32_t ip;
    klcpParseDiscover(pkt, &ip);

    char unitIp[KLCP_IPV4_TEXT_SIZE], secondIp[KLCP_IPV4_TEXT_SIZE];
    char location[KLCP_OFFER_LOCATION_SIZE], serial[KLCP_OFFER_SERIAL_SIZE];
    char unitType[KLCP_OFFER_TYPE_SIZE], mac[KLCP_OFFER_MAC_SIZE];
    uint16_t port;
    uint8_t reachable, passwordNeeded, dbStatus;
    klcpParseOffer(pkt, unitIp, secondIp, location, serial, unitType, mac, &port, &reachable,
                   &passwordNeeded, &dbStatus);

    uint8_t code[KLCP_TEMPPWD_CODE_SIZE];
    klcpGetTempPwd(code, pkt);
    char cli[KLCP_CLI_FIELD_SIZE];
    klcpParseCliCommand(pkt, cli);
    uint8_t output, value;
    klcpParseSetOutput(pkt, &output, &value);

    KlcpUpdBlock block;
    klcpParseUpdWriteBlk(pkt, &block);
    uint32_t imageLength;
    uint16_t imageCrc;
    klcpParseUpdVerifyCrc(pkt, &imageLength, &imageCrc);

    IoChannelStatus channels[KLCP_IO_CHANNELS];
    SysErrorStatus errors;
    GsmInfoStatus gsm;
    klcpGetAllStatus(channels, &errors, &gsm, pkt);
}

// The key/value parsers write into the packet (texts are NUL-ended in place), so each
// gets its own copy of exactly the packet's bytes.
// The parser of a settings group, by its GET or PUT kind.
void parseSettingsGroup(uint8_t *pkt, int writeAllow)
{
    uint8_t channel = 0;
    const uint8_t kind = klcpGetSettingsKind(pkt);
    switch (kind > PUT_FIXED - GET_FIXED ? kind - (PUT_FIXED - GET_FIXED) : kind) {
    case GET_FIXED:
        klcpKeyValGetSettingsFixed(pkt, writeAllow);
        break;
    case GET_SYSTEM:
        klcpKeyValGetSettingsSystem(pkt);
        break;
    case GET_ETHERNET:
        klcpKeyValGetSettingsEthernet(pkt);
        break;
    case GET_SERVER:
        klcpKeyValGetSettingsServer(pkt);
        break;
    case GET_IO_CHANNEL:
        klcpKeyValGetSettingsIoChannel(pkt, &channel);
        break;
    case GET_GPRS:
        if (altSettingsGetSchemaType() > 4)
            klcpKeyValGetSettingsGprs(pkt);
        else
            klcpKeyValGetSettingsGprsV4(pkt);
        break;
    case GET_GSM:
        klcpKeyValGetSettingsGsm(pkt);
        break;
    case GET_CALLLISTS:
        klcpKeyValGetSettingsCallList(pkt);
        break;
    case GET_SYS_INPUTS:
        klcpKeyValGetSettingsSysInputs(pkt);
        break;
    case GET_MODEM:
        klcpKeyValGetSettingsModem(pkt);
        break;
    default:
        break;
    }
}

void parseKeyValue(const uint8_t *pkt, uint16_t length, int writeAllow)
{
    std::vector<uint8_t> copy(pkt, pkt + length);
    switch (klcpGetType(pkt)) {
    case TP_SETTINGS:
        parseSettingsGroup(copy.data(), writeAllow);
        copy.assign(pkt, pkt + length);
        klcpKeyValGetSettings(copy.data() + KLCP_HEADER_SIZE, copy.data() + length);
        copy.assign(pkt, pkt + length);
        klcpKeyValGetSettingsWith(copy.data() + KLCP_HEADER_SIZE, copy.data() + length,
                                  altSettingsGetGprsEntry);
        break;
    case TP_ALL_STATUS:
        switch (klcpGetAllStatusKind(pkt)) {
        case ALLSTAT_IOCHANNEL_GET:
        case ALLSTAT_IOCHANNEL_PUT:
            klcpKeyValGetStatusIoChannel(copy.data());
            break;
        case ALLSTAT_SYSERRORS_GET:
        case ALLSTAT_SYSERRORS_PUT:
            klcpKeyValGetStatusSysErrors(copy.data());
            break;
        case ALLSTAT_GSMINFO_GET:
        case ALLSTAT_GSMINFO_PUT:
            klcpKeyValGetStatusGsmInfo(copy.data());
            break;
        case ALLSTAT_COUNTERS_GET:
        case ALLSTAT_COUNTERS_PUT:
            klcpKeyValGetStatusCounters(copy.data());
            break;
        default:
            klcpGetAllStatus(nullptr, nullptr, nullptr, copy.data());
            break;
        }
        break;
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    dbsPrintMask = 0;  // the codec's refusals would flood the console
    if (!createFuzzImageFile(imagePath, sizeof imagePath, "klcp-fuzz-image"))
        abort();
    atexit(removeImage);
    freshImage();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t conditions = data[0];
    // The datagram lies in a buffer of exactly its own size, so any read past it shows.
    std::vector<uint8_t> datagram(data + 1, data + size);
    uint8_t *pkt = datagram.data();
    const size_t received = datagram.size();

    if (++runsSinceFreshImage > 2000)
        freshImage();
    installSchema((conditions >> 4) & 7);
    klcpSetEncrypt(conditions & 1);

    const int unscrambled = (conditions & 2) ? klcpUnscrambleIfEnabled(pkt, 0, received)
                                             : klcpUnscrambleIfEnabled(pkt, received, received);
    if (unscrambled == 0 && (conditions & 4) && received >= 2) {
        const uint16_t length = klcpGetLength(pkt);
        if (length >= KLCP_MIN_PACKET_SIZE && length <= received)
            pkt[length - 1] = klcpChecksum(pkt, length - 1u);
    }
    if (unscrambled == 0 && received > 0 && klcpValidate(pkt, received) == 1) {
        const uint16_t length = klcpGetLength(pkt);
        std::vector<uint8_t> exact(pkt, pkt + length);
        parseFixedLayouts(exact.data());
        parseKeyValue(exact.data(), length, (conditions >> 3) & 1);
    }
    klcpSetEncrypt(0);
    return 0;
}
