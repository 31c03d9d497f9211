/*
 * Extends the login state machine with the editing state, and compares the settings the tool holds
 * with those a simulated unit holds. A test starts the unit and logs in through the fixture, which
 * returns once the settings read is done. Both sides are then turned into maps from key to hex
 * text, one from the open store and one from the unit's text output, so one comparison serves
 * both. Request and report checks read the frames and lines the unit process has collected.
 */
#include "tests/statemachine/editmachine.h"

#include "frame/tarnconstants.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"
#include "protocol/settingsmessages.h"
#include "statemachine/states/checkswupdate.h"
#include "statemachine/states/discoverklns.h"
#include "statemachine/states/kleditsettings.h"
#include "statemachine/states/waitselectkln.h"
#include "store/dbschema.h"
#include "store/keyaccess.h"

namespace tarntest {

EditMachine::EditMachine()
{
    edit = new KL_EditSettings(discover);
    addTrans(checkSwUpdate, edit, NoSwUpdate);
    addTrans(edit, waitSelect, StartNewDiscover);
    addTrans(edit, waitSelect, Logout);
    // The state does not exist until the base constructor has finished, so its entry is recorded
    // from here.
    QObject::connect(edit, &QAbstractState::entered, [this] { entered << edit->objectName(); });
    disconnected = std::make_unique<QSignalSpy>(edit, &KL_EditSettings::sigKlDisconnected);
}

bool EditMachine::readComplete(int timeoutMs)
{
    return waitFor([this] { return session->editSettingsState == edit && edit->settingsRead(); }, timeoutMs);
}

bool EditMachine::queueIdle(int timeoutMs)
{
    // An empty queue is not enough: the last request may have left it and still await its reply.
    return waitFor([this] { return !edit->waitingForReply() && edit->queuedFrames() == 0; }, timeoutMs);
}

QMap<quint16, QString> imageSettings()
{
    QMap<quint16, QString> values;
    const SchemaEntry *table = altSettingsGetSchemaTable();
    for (uint16_t i = 0; i < altSettingsGetSchemaCount(); ++i) {
        const SchemaEntry &row = table[i];
        // Skipping these rows keeps the buffer between 1 and KLCP_MAX_PACKET_SIZE bytes.
        if (row.size == 0 || row.size > KLCP_MAX_PACKET_SIZE)
            continue;
        QByteArray value(row.size, '\0');
        // A negative result leaves the key out of the map, which settingsDifferences later shows
        // as "-". Otherwise the whole schema size is written as hex, so a 4-byte row gives 8
        // digits.
        if (getKeyValue(row.key, value.data(), row.size) >= 0)
            values.insert(row.key, QString::fromLatin1(value.toHex()));
    }
    return values;
}

QMap<quint16, QString> unitSettings(SimUnitProcess &unit)
{
    // Output lines accumulate, so only those after this count belong to the new dump.
    const int before = unit.unparsedLines().size();
    QMap<quint16, QString> values;
    if (!unit.command(QStringLiteral("dump")))
        return values;
    for (const QString &line : unit.unparsedLines().mid(before)) {
        const QStringList words = line.split(QLatin1Char(' '));
        if (words.size() == 3 && words.at(0) == QLatin1String("setting"))
            values.insert(quint16(words.at(1).toUInt()), words.at(2));
    }
    return values;
}

QMap<quint16, QString> comparableSettings(QMap<quint16, QString> values)
{
    values.remove(1008); // loginActive
    values.remove(KEY_SETTINGS_CHANGED);
    return values;
}

QStringList settingsDifferences(const QMap<quint16, QString> &tool, const QMap<quint16, QString> &unit)
{
    QList<quint16> keys = tool.keys() + unit.keys();
    // std::unique drops only neighbouring duplicates, so the sort must come first: 1,3 and 1,2
    // join to 1,3,1,2, sort to 1,1,2,3 and end as 1,2,3.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    QStringList differences;
    for (const quint16 key : keys) {
        const QString mine = tool.value(key, QStringLiteral("-"));
        // A key the unit holds no value for travels as zeros, and the tool keeps those.
        const QString theirs = unit.value(key, mine == QLatin1String("-") ? mine : QString(mine.size(), '0'));
        if (mine != theirs)
            differences << QStringLiteral("%1: tool %2 unit %3").arg(key).arg(mine, theirs);
    }
    return differences;
}

QStringList settingsRequests(SimUnitProcess &unit)
{
    QStringList requests;
    int loginFrames = 0;
    for (const SimUnitProcess::Frame &frame : unit.frames()) {
        // Filtering before the login count keeps other frames from using up the two skipped
        // requests. The count assumes the login frames are still in the list; after clearFrames,
        // two later requests would be dropped instead.
        if (frame.type != TP_SETTINGS || frame.subtype > GET_MODEM)
            continue;
        // The login's GET_FIXED and GET_SYSTEM come first.
        if (loginFrames < 2) {
            ++loginFrames;
            continue;
        }
        QString text = QString::fromLatin1(klcpSettingsKindName(uint8_t(frame.subtype)));
        const QByteArray &b = frame.bytes;
        // The size checks keep at() in range; a shorter frame is listed by its name alone. The
        // uint8_t casts keep bytes above 127 from turning negative.
        if (frame.subtype == GET_IO_CHANNEL && b.size() > 9)
            text += QStringLiteral(" %1").arg(int(uint8_t(b.at(8))));
        else if (frame.subtype == GET_CALLLISTS && b.size() > 11)
            text += QStringLiteral(" %1 %2-%3").arg(int(uint8_t(b.at(8)))).arg(int(uint8_t(b.at(9)))).arg(int(uint8_t(b.at(10))));
        requests << text;
    }
    return requests;
}

bool unitReported(SimUnitProcess &unit, const QString &line)
{
    return unit.unparsedLines().contains(line);
}

QList<int> statusAnswers(SimUnitProcess &unit, int kind)
{
    QList<int> numbers;
    for (const QString &line : unit.unparsedLines()) {
        const QStringList words = line.split(QLatin1Char(' '));
        if (words.size() == 3 && words.at(0) == QLatin1String("status") && words.at(1).toInt() == kind)
            numbers << words.at(2).toInt();
    }
    return numbers;
}

// The commands run before the login, so a delay or fault set by them already applies to the
// settings read.
bool EditStateTest::startEditing(SimUnitProcess &unit, EditMachine &m, const LoginUnit &setup,
                                 const QStringList &unitCommands)
{
    if (!startUnit(unit, setup))
        return false;
    for (const QString &command : unitCommands) {
        if (!unit.command(command)) {
            ADD_FAILURE() << "unit refused " << command.toStdString();
            return false;
        }
    }
    if (!m.start())
        return false;
    m.select(setup);
    const bool read = m.readComplete();
    EXPECT_TRUE(read) << "stuck in " << m.active().toStdString();
    return read;
}

void EditStateTest::TearDown()
{
    // The encryption setting is not held by the fixture, so it would carry over into the next
    // test.
    klcpSetEncrypt(0);
    LoginStateTest::TearDown();
}

bool EditStateTest::stageGsmAndModem(EditMachine &m)
{
    // The count of 2 holds only if nothing was staged before the call.
    return m.edit->setGsm(R"({"pukcode": "11110001"})") && m.edit->setModem(R"({"connectString": "ATDT0123456"})")
        && m.edit->stagedSettingsLst.size() == 2;
}

// Only the unit's side is filtered here, so pass tool through comparableSettings first; a login
// flag left in it would be compared with zeros.
void EditStateTest::expectRestartedUnitHolds(SimUnitProcess &unit, int version, const QMap<quint16, QString> &tool)
{
    if (version > 2) {
        ASSERT_TRUE(unit.command("reboot"));
    } else {
        ASSERT_TRUE(unit.waitForFrame(TP_COMMAND, CMD_REBOOT, 3000));
    }
    // The dump must wait for this line, or it could show values from before the restart.
    ASSERT_TRUE(SimUnitProcess::waitFor([&] { return unitReported(unit, "rebooted"); }, 5000));
    const QStringList differences = settingsDifferences(tool, comparableSettings(unitSettings(unit)));
    EXPECT_TRUE(differences.isEmpty()) << differences.join('\n').toStdString();
}

} // namespace tarntest
