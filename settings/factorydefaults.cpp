/*
 * Writes the defaults group by group into the open store, through a single WriteChain that every
 * group writer shares and that remembers the first failure. The serial is read before the chain
 * starts, because the system group stores a copy of it. Settings version and hardware kind choose
 * values or leave keys out. Channels need steps outside the chain as well: a provisional ioType is
 * stored, then corrected against the hardware type, and the raw thresholds are recalculated last.
 */
#include "settings/factorydefaults.h"

#include "settings/channelconversions.h"
#include "store/dbstore.h"
#include "settings/hwcapabilities.h"
#include "store/keyaccess.h"
#include "settings/settingtexts.h"
#include "settings/typedsettings.h"

#include <QDebug>
#include <QObject>

#ifndef TARN_DEFAULT_SERVER_HOST
#error "TARN_DEFAULT_SERVER_HOST is set by the build (CMake cache variable)"
#endif
#ifndef TARN_DEFAULT_MQTT_HOST
#error "TARN_DEFAULT_MQTT_HOST is set by the build (CMake cache variable)"
#endif
// serverurl and mqtturl hold at most 64 characters.
static_assert(sizeof(TARN_DEFAULT_SERVER_HOST) <= 65, "TARN_DEFAULT_SERVER_HOST is longer than 64 characters");
// sizeof counts the closing NUL of the literal, so 65 bytes stand for 64 characters.
static_assert(sizeof(TARN_DEFAULT_MQTT_HOST) <= 65, "TARN_DEFAULT_MQTT_HOST is longer than 64 characters");

namespace {

const uint32_t kMaxU8 = 255;
const uint32_t kMaxU16 = 65535;
const uint32_t kMaxU32 = 4294967295u;
const int32_t kMaxS32 = 2147483647;

const uint16_t kKeySerial = 65004;
const int kHwTypeSize = 21;
const int kSysErrorCount = 11;

// The writes of the defaults: each is made only while every earlier one succeeded.
class WriteChain
{
public:
    bool ok() const { return m_ok; }

    void text(uint16_t key, const QString &value, bool commit = false)
    {
        if (m_ok)
            m_ok = setQStringSetting(key, value, commit);
    }
    void u8(uint16_t key, uint32_t value)
    {
        if (m_ok)
            m_ok = setUint8Setting(key, static_cast<int32_t>(value), kMaxU8, false);
    }
    void u16(uint16_t key, uint32_t value)
    {
        if (m_ok)
            m_ok = setUint16Setting(key, static_cast<int32_t>(value), kMaxU16, false);
    }
    void u32(uint16_t key, uint32_t value)
    {
        if (m_ok)
            m_ok = setUint32Setting(key, value, kMaxU32, false);
    }
    void s32(uint16_t key, int32_t value)
    {
        if (m_ok)
            m_ok = setInt32Setting(key, value, kMaxS32, false);
    }

private:
    bool m_ok = true;
};

void writeSystem(WriteChain &chain, uint8_t version, const QString &serial)
{
    chain.text(1001, serial);
    chain.u16(1002, 0);
    chain.text(1003, QObject::tr("Active"));
    chain.text(1004, QObject::tr("Idle"));
    chain.u8(1005, 0);
    chain.u8(1006, 0);
    chain.u8(1007, TEMP_CELSIUS);
    chain.u8(1008, 0);
    chain.u8(1009, 0);
    chain.text(1010, QString()); // twelve zero bytes: no login password
    chain.text(1011, QString());
    chain.text(1012, QString());
    chain.u16(1013, 30);
    chain.u16(1014, 60);
    chain.u16(1015, 25);
    chain.u8(1016, 0x3C);
    chain.u8(1017, 0x30);
    chain.u8(1018, 0x30);
    chain.u8(1019, 0x30);
    chain.u8(1020, 0x3F);
    chain.u8(1021, 0x30);
    chain.u8(1022, 0x3F);
    chain.u8(1023, 0x10);
    chain.u8(1024, 0x10);
    chain.u8(1025, 0x10);
    chain.u8(1026, 0x10);
    // Versions 1 to 3 leave keys 1027 to 1030 unwritten rather than setting them to zero.
    if (version > 3) {
        chain.u8(1027, 0);
        chain.u16(1028, 0);
        chain.text(1029, QString());
        chain.text(1030, QString());
    }
}

void writeEthernet(WriteChain &chain, int kind, const QString &debugServerAddress, uint32_t debugServerPort)
{
    const bool plcOnly = kind == 3;
    // An address that does not parse sends no debug output rather than to a wrong host.
    bool addressOk = false;
    const quint32 debugServerIp = textToIpv4(debugServerAddress, &addressOk);
    // Both conditions must hold; otherwise the flag 2004, the address 2012 and the port 2013 are
    // all written as 0 and agree with each other.
    const bool udpDebug = !debugServerAddress.isEmpty() && addressOk;
    chain.u8(2001, plcOnly ? 0 : 1);
    chain.u8(2002, 1);
    chain.u8(2003, 0);
    chain.u32(2006, 0);
    chain.u32(2007, 0);
    chain.u32(2008, 0);
    chain.u32(2009, 0);
    chain.u16(2010, 0);
    chain.u16(2011, 1);
    chain.u8(2005, plcOnly ? 0 : 1);
    chain.u32(2014, 0);
    chain.u16(2015, 0);
    chain.u8(2004, udpDebug ? 1 : 0);
    chain.u32(2012, udpDebug ? debugServerIp : 0);
    // The mask keeps the value within the u16 limit: 70000 becomes 4464.
    chain.u16(2013, udpDebug ? (debugServerPort & 0xFFFFu) : 0);
}

void writeServer(WriteChain &chain, uint8_t version, int kind)
{
    // Host, port and path go in separately, the split form that normaliseServerUrl also produces;
    // joining them would give the host followed by :80/norda.
    chain.text(3001, defaultServerHost());
    chain.text(3003, QStringLiteral("/norda"));
    chain.u32(3004, 0);
    chain.u16(3002, 80);
    chain.text(3005, defaultMqttHost());
    chain.u16(3006, 1883);
    if (version > 2)
        chain.u8(3007, kind == 1 ? 1 : 0);
}

void writeCallLists(WriteChain &chain)
{
    for (int list = 0; list < 3; ++list) {
        for (int item = 0; item < 8; ++item) {
            // Each list has a block of 100 keys and each item takes three: list 0, item 0 uses
            // 4001 to 4003, and list 2, item 7 has base 4221 and uses 4222 to 4224.
            const uint16_t base = static_cast<uint16_t>(4000 + 100 * list + 3 * item);
            chain.text(base + 1, QString());
            chain.text(base + 2, QString());
            chain.u8(base + 3, 0);
        }
    }
}

void writeChannels(WriteChain &chain)
{
    // Read once as raw bytes; bytes past the text are zero.
    char hw[kHwTypeSize + 1] = {};
    getNewKeyValue(KEY_HWTYPE, hw, kHwTypeSize);
    // Position 3 gives the number of inputs; when it is '0', the digits at 4 and 5 are added
    // instead. Digits 0, 4, 4 give '4' + '4' - 2 * '0' = 8.
    uint8_t inputCount = static_cast<uint8_t>(hw[3] - '0');
    if (inputCount == 0)
        inputCount = static_cast<uint8_t>(hw[4] + hw[5] - 2 * '0');

    QString hwtype; // filled by the first fixChannelIoType and kept for the others
    for (int c = 0; c < IO_CHANNEL_COUNT; ++c) {
        const bool output = (c == 4 || c == 5) && hw[6] != '0';
        const uint16_t base = ioChannelKey(c, 0);
        chain.u8(base + 1, static_cast<uint32_t>(c));
        chain.u8(base + 2, 1);
        chain.u8(base + 3, 1);
        chain.u8(base + 4, 0);
        chain.u8(base + 5, 0);
        const QString name = output ? QObject::tr("Output %1") : QObject::tr("Input %1");
        // The only write of the chain that asks for a commit. Names count from 1, so channel 0 is
        // "Input 1".
        chain.text(base + 6, name.arg(c + 1), true);
        // A provisional type, which has to be stored before the next call: that call reads it back
        // and replaces it when the hardware type does not allow it. A channel stored here as
        // IOTYPE_NONE gets its first allowed kind, if it has one.
        chain.u8(base + 7, output ? IOTYPE_RELAY : (c < inputCount ? IOTYPE_DIGITAL_CONTACT : IOTYPE_NONE));
        fixChannelIoType(c, hwtype);
        chain.u8(base + 8, 0);
        chain.u8(base + 9, 1);
        chain.u8(base + 10, 1);
        chain.u8(base + 11, 1);
        chain.s32(base + 13, 0);
        chain.text(base + 14, QStringLiteral("Threshold 1"));
        chain.s32(base + 15, 50000);
        chain.s32(base + 16, 50000);
        chain.text(base + 17, QStringLiteral("Threshold 2"));
        chain.s32(base + 18, 50);
        chain.s32(base + 19, 50);
        chain.text(base + 20, QStringLiteral("%"));
        chain.s32(base + 21, 0);
        chain.s32(base + 22, 100000);
        chain.u16(base + 23, 0);
        chain.u16(base + 24, 10000);
        chain.u16(base + 25, 5);
        chain.u16(base + 26, 3600);
        chain.u8(base + 27, 2);
        chain.u8(base + 28, 2);
        // Comes after the type and threshold writes of this channel, since the raw values depend
        // on them; its outcome does not reach ok().
        recalcRawThresholds(c);
    }
}

void writeGprs(WriteChain &chain)
{
    chain.u8(8001, 1);
    chain.u8(8002, 1);
    chain.text(8003, QString());
    chain.text(8004, QString());
    chain.text(8005, QString());
    chain.u16(8006, 0);
    chain.text(8007, QString());
    chain.u16(8008, 45);
}

void writeGsm(WriteChain &chain, uint8_t version)
{
    chain.u8(9001, 1);
    chain.u8(9002, 1);
    chain.u8(9003, 0);
    chain.text(9004, QString());
    chain.text(9005, QString());
    chain.text(9006, QString());
    if (version > 3)
        chain.u32(9007, 0);
}

void writeSysInputs(WriteChain &chain)
{
    chain.u8(6001, 0);
    chain.u8(6002, 1);
    chain.u8(6003, 0);
    chain.u8(6004, 0);
    chain.u8(6006, 0);
    chain.u8(6005, 1);
    chain.u8(6007, 0);
    chain.text(6008, QObject::tr("Power fail"));

    // Has to run before the table is read, so that the defaults below are the ones it leaves
    // there.
    sysErrorInit();
    const uint8_t *errors = sysErrorTable();
    for (int i = 0; i < kSysErrorCount; ++i) {
        const uint8_t entry = errors[i + 1]; // entry 0 is the power fail
        // One table byte fills two keys, the low seven bits and then the top bit: 0x83 would store
        // 3 and 1. The last pass, i = 10, reads entry 11 and writes keys 7021 and 7022.
        chain.u8(static_cast<uint16_t>(7001 + 2 * i), entry & 0x7Fu);
        chain.u8(static_cast<uint16_t>(7002 + 2 * i), entry >> 7);
    }
}

void writeModem(WriteChain &chain, uint8_t version, int kind)
{
    chain.u8(10001, kind == 3 ? 0 : 1);
    chain.u8(10002, 0);
    chain.u8(10003, 0);
    chain.u8(10004, 1);
    chain.u8(10005, 1);
    chain.u8(10006, 0);
    chain.u8(10007, 1);
    chain.u8(10008, 1);
    chain.u8(10009, 4);
    chain.u8(10010, 0);
    chain.u8(10011, 0);
    chain.u8(10012, 0);
    chain.u8(10013, 1);
    chain.u8(10014, 0);
    // One of the two keys is written, never both: the text 10024 from version 4 on, the number
    // 10015 before that.
    if (version > 3)
        chain.text(10024, QString());
    else
        chain.u32(10015, 0);
    chain.u16(10016, 0);
    chain.u16(10017, 0);
    chain.u32(10018, 0);
    chain.u16(10019, 0);
    chain.u16(10020, 0);
    chain.u32(10021, 0);
    chain.u32(10022, 0);
    chain.text(10023, QString());
}

} // namespace

QString defaultServerHost()
{
    return QStringLiteral(TARN_DEFAULT_SERVER_HOST);
}

QString defaultMqttHost()
{
    return QStringLiteral(TARN_DEFAULT_MQTT_HOST);
}

bool setFactorySettings(uint8_t version, const QString &debugServerAddress, uint32_t debugServerPort)
{
    const QString serial = getQStringSettingValue(kKeySerial);
    qDebug() << "setFactorySettings" << "locName=" << serial;
    const int kind = hardwareKind();

    // The groups share this one object, so a failure in an early group also suppresses the writes
    // of all later groups.
    WriteChain chain;
    writeSystem(chain, version, serial);
    writeEthernet(chain, kind, debugServerAddress, debugServerPort);
    writeServer(chain, version, kind);
    writeCallLists(chain);
    writeChannels(chain);
    writeGprs(chain);
    writeGsm(chain, version);
    writeSysInputs(chain);
    writeModem(chain, version, kind);

    // Defaults written before a failure are committed too, so a false result can mean a partly
    // filled settings area, not an untouched one.
    DbStoreInit(0);
    return chain.ok();
}
