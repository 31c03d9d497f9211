/*
 * Plays the unit's part in a firmware update: blocks collect in an image in memory, a check of
 * length and CRC marks it verified, and activation takes the new version out of its bytes. The
 * verified flag ties the steps together: a passing check sets it, while an erase, a stored block
 * or an activation clears it, so activation needs a passing check after the last write. Each step
 * is reported, and control commands can show the image or make the unit withhold answers to a
 * block.
 */
#include "simunitupdate.h"

#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpupdate.h"
#include "protocol/settingsmessages.h"
#include "settings/typedsettings.h"

#include <QCryptographicHash>

#include <cctype>

namespace {

constexpr quint16 keyLoginActive = 1008;

QByteArray response(uint8_t code)
{
    uint8_t buf[KLCP_RESPONSE_SIZE];
    return QByteArray(reinterpret_cast<const char *>(buf), klcpBuildResponse(buf, code));
}

// The standard CRC-16/X-25, bit by bit; the packets carry it low byte first, so the
// big-endian field reads as its two bytes exchanged.
quint16 fieldCrc(const uint8_t *data, int length)
{
    // Start value 0xFFFF, reflected polynomial 0x8408 and a final inversion; the text "123456789"
    // gives 0x906E, returned exchanged as 0x6E90. No data at all gives 0.
    quint16 crc = 0xFFFF;
    for (int i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0x8408) : quint16(crc >> 1);
    }
    crc = quint16(~crc);
    return quint16((crc << 8) | (crc >> 8));
}

// The digits after "KL-" of the first marker with two dots ("KL-1.6.5" gives "1.6.5").
QString versionInImage(const QByteArray &image)
{
    // A marker that does not fit is skipped and the search goes on one byte later, so "KL-1.6"
    // earlier in the image does not hide "KL-1.6.5" after it.
    for (int at = image.indexOf("KL-"); at >= 0; at = image.indexOf("KL-", at + 1)) {
        int end = at + 3;
        while (end < image.size() && (isdigit(uchar(image.at(end))) || image.at(end) == '.'))
            ++end;
        const QByteArray version = image.mid(at + 3, end - at - 3);
        if (version.count('.') == 2 && !version.startsWith('.') && !version.endsWith('.'))
            return QString::fromLatin1(version);
    }
    return QString();
}

} // namespace

SimUnitUpdate::SimUnitUpdate(std::function<void(const QString &)> reportLine, std::function<void()> restart)
    : report(std::move(reportLine))
    , reboot(std::move(restart))
{
}

void SimUnitUpdate::addHandlers(SimUnitDispatcher &dispatcher)
{
    dispatcher.add(TP_SW_UPDATE, UPD_ERASE_IMG, [this](const SimRequest &) { return erase(); });
    dispatcher.add(TP_SW_UPDATE, UPD_WRITE_BLK, [this](const SimRequest &request) { return writeBlock(request); });
    dispatcher.add(TP_SW_UPDATE, UPD_VERIFY_CRC, [this](const SimRequest &request) { return verify(request); });
    dispatcher.add(TP_SW_UPDATE, UPD_ACTIVATE_IMG, [this](const SimRequest &) { return activate(); });
}

// Handles the words of a control command, the first being its name. False comes with a text in
// *error, which the caller must therefore supply.
bool SimUnitUpdate::execute(const QStringList &words, QString *error)
{
    const QString command = words.value(0);
    if (command == QLatin1String("image")) {
        report(QStringLiteral("updimage %1 %2 %3")
                   .arg(image.size())
                   .arg(QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Md5).toHex()),
                        getQStringSettingValue(KEY_SWVERSION)));
        return true;
    }
    if (command == QLatin1String("drop")) {
        bool blockOk = false;
        bool countOk = true;
        const int block = words.value(1).toInt(&blockOk);
        // Without a third word one answer is dropped. A count of 0 is accepted and switches
        // dropping off.
        const int count = words.size() > 2 ? words.value(2).toInt(&countOk) : 1;
        if (!blockOk || !countOk || block < 1 || block > 65535 || count < 0) {
            *error = QStringLiteral("upd drop takes a block number and a count");
            return false;
        }
        // A new command replaces the one before, so just one block number can be armed at a time.
        dropBlock = block;
        dropCount = count;
        return true;
    }
    *error = QStringLiteral("unknown upd command %1").arg(command);
    return false;
}

// Also takes back the new-software flag, so an earlier verified image is no longer offered. An
// armed drop stays in force across the erase.
SimReplies SimUnitUpdate::erase()
{
    image.clear();
    verified = false;
    setUint8Setting(KEY_NEW_SW_AVAILABLE, 0, 255, true);
    report(QStringLiteral("upd erase"));
    return {response(RESP_UPD_ERASE_OK)};
}

SimReplies SimUnitUpdate::writeBlock(const SimRequest &request)
{
    KlcpUpdBlock block = {};
    // The length is checked before the parser sees the packet. Block numbers start at 1; 0 would
    // give a negative offset below.
    if (request.length > int(KLCP_MAX_PACKET_SIZE) || klcpParseUpdWriteBlk(request.packet, &block) != 0
        || block.blockNr == 0)
        return {response(RESP_NACK)};
    const bool crcOk = fieldCrc(block.data, block.n) == block.crc || (block.n == 0 && block.crc == 0);
    // Reported before the refusal, so a test also sees the blocks that came in damaged.
    report(QStringLiteral("upd block %1 %2 %3").arg(block.blockNr).arg(block.n).arg(crcOk ? "ok" : "badcrc"));
    if (!crcOk)
        return {response(RESP_NACK)};
    // The place follows from the block number, not from the order of arrival: block 3 starts at
    // twice KLCP_UPD_BLOCK_DATA. A block sent again overwrites its own bytes instead of growing
    // the image.
    const int offset = (int(block.blockNr) - 1) * int(KLCP_UPD_BLOCK_DATA);
    if (image.size() < offset + block.n)
        image.resize(offset + block.n);
    image.replace(offset, block.n, reinterpret_cast<const char *>(block.data), block.n);
    verified = false;
    // The data is already stored here; only the answer is lost, so the tool has to cope with a
    // block the unit in fact has. After "drop 5 2" the first two good writes of block 5 go
    // unanswered and the third is acknowledged.
    if (dropCount > 0 && block.blockNr == dropBlock) {
        --dropCount;
        report(QStringLiteral("upd drop %1").arg(block.blockNr));
        return {};
    }
    return {response(RESP_UPD_WRITE_OK)};
}

SimReplies SimUnitUpdate::verify(const SimRequest &request)
{
    uint32_t length = 0;
    uint16_t crc = 0;
    if (klcpParseUpdVerifyCrc(request.packet, &length, &crc) != 0)
        return {response(RESP_NACK)};
    const quint16 held = image.isEmpty() ? 0 : fieldCrc(reinterpret_cast<const uint8_t *>(image.constData()), image.size());
    // Length and CRC must both match what is held. A failed check also cancels an earlier pass, so
    // activation is refused after it.
    verified = length == uint32_t(image.size()) && crc == held;
    report(QStringLiteral("upd verify %1 %2 %3").arg(length).arg(crc).arg(verified ? "ok" : "bad"));
    if (!verified)
        return {response(RESP_NACK)};
    // Set only after a pass, and cleared again by erase or activation.
    setUint8Setting(KEY_NEW_SW_AVAILABLE, 1, 255, true);
    return {response(RESP_UPD_CRC_OK)};
}

SimReplies SimUnitUpdate::activate()
{
    // An unverified image and one without a usable version marker both end as an empty version,
    // and both are refused. The tool gets no answer either way and can tell only by what the unit
    // does next.
    const QString version = verified ? versionInImage(image) : QString();
    if (version.isEmpty()) {
        report(QStringLiteral("upd activate refused"));
        return {};
    }
    // The restart runs the new image and ends the tool's session.
    setQStringSetting(KEY_SWVERSION, version, true);
    setUint8Setting(KEY_NEW_SW_AVAILABLE, 0, 255, true);
    // Written before the callback runs, so the restart finds the new version in place and no login
    // left over.
    setUint8Setting(keyLoginActive, 0, 255, true);
    // A second activation needs a new check first, though the image itself is kept and can still
    // be shown.
    verified = false;
    report(QStringLiteral("upd activate %1").arg(version));
    // The callback is optional; without one the settings change but nothing restarts.
    if (reboot)
        reboot();
    return {};
}
