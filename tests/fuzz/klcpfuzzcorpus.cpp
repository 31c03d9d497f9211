// Writes the seed corpus of the receive-path fuzz target: one valid packet of every kind,
// plain and scrambled, each behind the conditions byte the target reads first.
#include "protocol/klcpallstatus.h"
#include "protocol/klcpbytes.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcpdiscovery.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"
#include "protocol/klcpstatuskeyval.h"
#include "protocol/klcpupdate.h"
#include "protocol/settingsmessages.h"
#include "store/boardflash.h"
#include "store/dbsprint.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace {

// Both are shared by the whole run: main sets folder before the first seed, and written counts the
// files that could be created, which decides the exit code.
std::string folder;
int written = 0;

// The file name tells the conditions: bit 0 adds -scrambled and bit 1 adds -n0, so ack with
// conditions 3 becomes ack-scrambled-n0 and with conditions 4 plain ack. The schema bits do not
// show in the name, so a seed for another schema needs its own name or it overwrites the first. A
// file that cannot be created is reported and not counted, and the run goes on.
void writeSeed(const char *name, uint8_t conditions, const uint8_t *pkt, uint16_t length)
{
    const std::string path = folder + "/" + name + (conditions & 1 ? "-scrambled" : "") +
                             (conditions & 2 ? "-n0" : "");
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) {
        perror(path.c_str());
        return;
    }
    fputc(conditions, f);
    fwrite(pkt, 1, length, f);
    fclose(f);
    ++written;
}

// Builds the packet plain and scrambled and writes both.
void seed(const char *name, const std::function<uint16_t(uint8_t *)> &build, uint8_t schema = 0)
{
    // The scrambling flag is global, so it is set before each build. The builder runs twice, each
    // time on a zeroed buffer, and a length of 0 skips that one variant only.
    for (uint8_t scrambled : {0, 1}) {
        klcpSetEncrypt(scrambled);
        uint8_t buf[KLCP_MAX_PACKET_SIZE] = {};
        const uint16_t length = build(buf);
        if (length == 0) {
            fprintf(stderr, "seed %s: builder refused\n", name);
            continue;
        }
        // Scrambled gives 1 + 2 = 3, so the target unscrambles with the length from the packet.
        // Plain gives 4, so the target repairs the checksum after a mutation. Schema 4 adds 0x40:
        // 0x44 plain, 0x43 scrambled.
        writeSeed(name, static_cast<uint8_t>(scrambled | (scrambled << 1) | (scrambled ? 0 : 4) | (schema << 4)),
                  buf, length);
    }
    klcpSetEncrypt(0);
}

// A settings packet of a few ethernet, server and GPRS pairs.
uint16_t settingsPacket(uint8_t *buf)
{
    // Each pair is a two-byte key followed directly by its value, with no length between, so a
    // reader has to know the width from the key. The kind byte and the four pairs take 1 + 3 + 6 +
    // 4 + 27 = 41 bytes.
    uint8_t *p = klcpBeginPacket(buf, TP_SETTINGS);
    p = putU8(p, PUT_ETHERNET);
    p = putU16Be(p, 2001);
    p = putU8(p, 1);
    p = putU16Be(p, 2006);
    p = putU32Be(p, 0x0A000001);
    p = putU16Be(p, 2010);
    p = putU16Be(p, 0x1F90);
    p = putU16Be(p, 3003);  // scriptPath, 25 bytes
    // The array has the full field width: 11 characters and 14 zeros. sizeof therefore sends 25
    // bytes, whatever the length of the text.
    const char path[25] = "/upload.php";
    p = putBytes(p, path, sizeof path);
    return klcpFinishPacket(buf, p, (unsigned)(p - buf));
}

// The settings builders read the store: an erased scratch image (no records, so every
// value reads as zeros) keeps them from reporting a closed image on every read.
class ScratchImage
{
public:
    ScratchImage()
    {
        const char *tmp = getenv("TMPDIR");
        m_path = std::string(tmp && *tmp ? tmp : "/tmp") + "/klcp-fuzz-corpus-XXXXXX";
        // mkstemp replaces the X characters inside m_path, so the member then holds the real name.
        // The descriptor is closed at once because the image is opened by path.
        const int fd = mkstemp(&m_path[0]);
        if (fd < 0) {
            perror("scratch image");
            // An empty path tells the destructor that there is no file to remove.
            m_path.clear();
            return;
        }
        close(fd);
        m_open = Board_Flash_Open(m_path.c_str(), 1) == 1;
    }
    ~ScratchImage()
    {
        Board_Flash_Close();
        if (!m_path.empty())
            unlink(m_path.c_str());
    }
    bool isOpen() const { return m_open; }

private:
    std::string m_path;
    bool m_open = false;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    folder = argv[1];
    dbsPrintMask = 0;
    // Lives until main returns, so the store stays open for all the settings builders below.
    ScratchImage image;
    if (!image.isOpen()) {
        fprintf(stderr, "%s: cannot open a scratch settings image\n", argv[0]);
        return 1;
    }
    klcpSetDestIp(nullptr, 0x0100007F);

    IoChannelStatus channels[KLCP_IO_CHANNELS] = {};
    for (unsigned c = 0; c < KLCP_IO_CHANNELS; ++c) {
        channels[c].chNr = (uint8_t)c;
        channels[c].mode = 13;
        channels[c].value = (uint16_t)(c * 100);
    }
    SysErrorStatus errors = {{90, 100, 101, 107, 102, 103, 104, 105, 106, 108, 109, 110 | 0x80}};
    GsmInfoStatus gsm = {};
    strcpy(gsm.imei, "356938035643809");
    strcpy(gsm.provider, "KPN");

    seed("discover", [](uint8_t *b) { return klcpBuildDiscover(b, 0x7F000001); });
    seed("offer", [](uint8_t *b) {
        return klcpBuildOffer(b, 0x7F000002, 0, 0x08, "Depot", "KL0001", "KLQ-8", "02:00:11:ff:d0:0a", 1, 1);
    });
    seed("reboot", [](uint8_t *b) { return klcpBuildCommand(b, CMD_REBOOT); });
    seed("temppwd", [](uint8_t *b) {
        uint8_t code[KLCP_TEMPPWD_CODE_SIZE] = {'1', '2', '3', '4'};
        return klcpBuildSendTempPwd(b, code);
    });
    seed("cli", [](uint8_t *b) {
        // A local array gives each of the two builds its own writable copy of the text.
        char text[] = "dbs list";
        return klcpBuildCliCommand(b, text);
    });
    seed("setoutput", [](uint8_t *b) { return klcpBuildSetOutput(b, 2, 1); });
    seed("ack", [](uint8_t *b) { return klcpBuildResponse(b, RESP_ACK); });
    seed("erase", [](uint8_t *b) { return klcpBuildUpdEraseImg(b); });
    seed("writeblk", [](uint8_t *b) {
        KlcpUpdBlock block = {};
        block.blockNr = 3;
        block.n = 16;
        block.crc = 0x1234;
        return klcpBuildUpdWriteBlk(b, &block);
    });
    seed("verify", [](uint8_t *b) { return klcpBuildUpdVerifyCrc(b, 65536, 0xBEEF); });
    // These builders capture the status structures by reference, which holds because seed calls
    // them before it returns.
    seed("allstatus", [&](uint8_t *b) { return klcpPutAllStatus(b, channels, &errors, &gsm, 1); });
    seed("iochannels", [&](uint8_t *b) { return klcpKeyValPutIoChannelRecords(b, channels, 1); });
    seed("syserrors", [&](uint8_t *b) { return klcpKeyValPutSysErrorRecord(b, &errors, 1); });
    seed("gsminfo", [&](uint8_t *b) { return klcpKeyValPutGsmInfoRecord(b, &gsm, 1); });
    seed("settings", settingsPacket);
    // The same packet again, but with conditions 0x14 and 0x13, so the target reads it with the
    // version 1 table.
    seed("settings-v1", settingsPacket, 1);
    // Every settings group as the store holds it (an image without records: zeros).
    seed("fixed", [](uint8_t *b) { return (uint16_t)klcpKeyValPutSettingsFixed(b, 1, "sw", "sp", 0, 5, 1); });
    seed("system", [](uint8_t *b) { return (uint16_t)klcpKeyValPutSettingsSystem(b, 1); });
    seed("ethernet", [](uint8_t *b) { return (uint16_t)klcpKeyValPutSettingsEthernet(b, 1); });
    seed("server", [](uint8_t *b) { return (uint16_t)klcpKeyValPutSettingsServer(b, 1); });
    seed("iochannel", [](uint8_t *b) {
        uint8_t channel = 2;
        return (uint16_t)klcpKeyValPutSettingsIoChannel(b, &channel, 1);
    });
    seed("gprs", [](uint8_t *b) { return (uint16_t)klcpKeyValPutSettingsGprs(b, 1); });
    // Schema 4 is needed here: the target takes the V4 parser only up to schema type 4, and schema
    // 0 would install type 5.
    seed("gprs-v4", [](uint8_t *b) { return (uint16_t)klcpKeyValPutSettingsGprsV4(b, 1); }, 4);
    seed("gsm", [](uint8_t *b) { return (uint16_t)klcpKeyValPutSettingsGsm(b, 1); });
    seed("calllist", [](uint8_t *b) { return (uint16_t)klcpKeyValPutSettingsCallList(b, 1, 4, 7, 1); });
    seed("sysinputs", [](uint8_t *b) { return (uint16_t)klcpKeyValPutSettingsSysInputs(b, 1); });
    seed("modem", [](uint8_t *b) { return (uint16_t)klcpKeyValPutSettingsModem(b, 1); });

    printf("%d seeds written to %s\n", written, folder.c_str());
    // One written file is enough for success; refused builders and failed files show only on
    // stderr and in a count below the full 54.
    return written > 0 ? 0 : 1;
}
