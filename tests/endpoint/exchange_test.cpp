// The tool reads a unit's fixed and system settings: GET_FIXED and GET_SYSTEM through the
// endpoint, answered by the simulated unit from its settings image, parsed into the
// tool's own image.
#include "klnbptestsupport.h"

#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"
#include "protocol/settingsmessages.h"
#include "schemas/tables/schematables.h"
#include "store/dbschema.h"
#include "store/dbstore.h"
#include "settings/typedsettings.h"

namespace {

// A unit's settings version, which decides the schema table and the size of the system reply,
// combined with scrambling on or off on both sides.
struct ExchangeCase
{
    const char *name;
    int settingsVersion;
    bool scrambling;
};

void PrintTo(const ExchangeCase &c, std::ostream *os)
{
    *os << c.name;
}

class ExchangeTest : public KlnBpTest, public ::testing::WithParamInterface<ExchangeCase>
{
};

TEST_P(ExchangeTest, FixedAndSystemSettingsOfTheUnitReachTheToolsImage)
{
    const ExchangeCase &c = GetParam();
    // Set before startUnit(), so that the unit is started with the same scrambling as the tool.
    klcpSetEncrypt(c.scrambling ? 1 : 0);
    ASSERT_TRUE(startUnit({"--settings-version", QString::number(c.settingsVersion), "--serial", "KL0042",
                           "--hwtype", "KLT4-GSM", "--vlktype", "513", "--hwrevision", "7", "--mac",
                           "02:10:20:30:40:50", "--location", "Water tower"}))
        << unit.lastError().toStdString();
    createEndpoint();
    ASSERT_TRUE(endpoint->socketsOk);
    endpoint->unitAddress = QHostAddress(unitAddress);

    // Fixed settings, as the login asks for them.
    klcpSetEncrypt(0);
    // Built with scrambling off, because the builder's output depends on the flag. This is the
    // reference for what the unit reports after unscrambling.
    const QByteArray plainRequest = getSettingsRequest(unitAddress, GET_FIXED);
    // Back to the case's setting before the real request is built; a scrambling unit would
    // otherwise be sent a plain one.
    klcpSetEncrypt(c.scrambling ? 1 : 0);
    QByteArray request = getSettingsRequest(unitAddress, GET_FIXED);
    ASSERT_EQ(endpoint->sendMessage(reinterpret_cast<uint8_t *>(request.data()), request.size(), false),
              request.size());
    ASSERT_TRUE(waitForSettings(1));
    // This reference and the pointer below point into the recorded list. They are used only until
    // the next request, whose reply makes the list grow and may move its elements.
    QByteArray &fixedReply = dispatched.settings[0];
    auto *fixed = reinterpret_cast<uint8_t *>(fixedReply.data());
    ASSERT_EQ(klcpGetType(fixed), TP_SETTINGS);
    ASSERT_EQ(klcpGetSettingsKind(fixed), GET_FIXED);
    EXPECT_EQ(klcpGetDestIp(fixed), inetValue(toolAddress));
    klcpKeyValGetSettingsFixed(fixed, 1);
    DbStoreInit(0);
    EXPECT_EQ(getQStringSettingValue(KEY_SERIAL), "KL0042");
    EXPECT_EQ(getQStringSettingValue(KEY_FIXED_HWTYPE), "KLT4-GSM");
    // 513 is 0x0201, two different bytes. Read in the wrong order it would come out as 258.
    EXPECT_EQ(getUint16SettingValue(KEY_VLKTYPE), 513);
    EXPECT_EQ(getUint8SettingValue(KEY_FIXED_HWREVISION), 7);
    EXPECT_EQ(getUint8SettingValue(KEY_SETTINGS_VERSION), c.settingsVersion);
    EXPECT_EQ(macAddressText(), "02:10:20:30:40:50");

    // The unit heard the request as the tool built it.
    SimUnitProcess::Frame heard;
    ASSERT_TRUE(unit.waitForFrame(TP_SETTINGS, GET_FIXED, 5000, &heard));
    EXPECT_EQ(heard.bytes, plainRequest);

    // System settings under the unit's schema table.
    uint16_t rows = 0;
    const SchemaEntry *table = schemaTableOfVersion(c.settingsVersion, &rows);
    ASSERT_NE(table, nullptr);
    // The table has to match the unit's version before the system settings are requested and
    // parsed, since the layout differs between versions. The store is then initialised again under
    // the new schema.
    ASSERT_EQ(altSettingsSetSchemaTable(table, rows), 0);
    altSettingsSetSchemaType(c.settingsVersion);
    DbStoreInit(0);
    request = getSettingsRequest(unitAddress, GET_SYSTEM);
    ASSERT_GT(request.size(), 0);
    ASSERT_EQ(endpoint->sendMessage(reinterpret_cast<uint8_t *>(request.data()), request.size(), false),
              request.size());
    // Replies are counted over the whole test: the fixed settings were the first, so the system
    // settings are number 2, at index 1.
    ASSERT_TRUE(waitForSettings(2));
    auto *system = reinterpret_cast<uint8_t *>(dispatched.settings[1].data());
    ASSERT_EQ(klcpGetSettingsKind(system), GET_SYSTEM);
    // The length shows which layout the unit used: 317 bytes for version 5, 218 for version 3.
    EXPECT_EQ(klcpGetLength(system), c.settingsVersion > 3 ? 317 : 218);
    EXPECT_EQ(klcpKeyValGetSettingsSystem(system), 0);
    DbStoreInit(0);
    EXPECT_EQ(getQStringSettingValue(1001), "Water tower");
    EXPECT_TRUE(unit.waitForFrame(TP_SETTINGS, GET_SYSTEM, 5000));
    // The schema choice is global and would otherwise carry over into the next test.
    altSettingsResetForTest();
}

INSTANTIATE_TEST_SUITE_P(Units, ExchangeTest,
                         ::testing::Values(ExchangeCase{"Version5", 5, false},
                                           ExchangeCase{"Version5Scrambled", 5, true},
                                           ExchangeCase{"Version3", 3, false},
                                           ExchangeCase{"Version3Scrambled", 3, true}),
                         [](const ::testing::TestParamInfo<ExchangeCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(KlnBpTest, RequestsWithoutAHandlerStayUnanswered)
{
    ASSERT_TRUE(startUnit());
    createEndpoint();
    endpoint->unitAddress = QHostAddress(unitAddress);
    // A command writes the unit: it goes out once the unit was compared.
    endpoint->writeGate.grant(endpoint->unitAddress, QStringLiteral("02:ab:00:00:00:01"));
    // The simulated unit has no answer for a beep.
    klcpSetDestIp(nullptr, inetValue(unitAddress));
    uint8_t request[KLCP_MAX_PACKET_SIZE] = {};
    const uint16_t length = klcpBuildCommand(request, CMD_BEEP);
    endpoint->sendMessage(request, length, false);
    // First the beep must have reached the unit, then the unit must report it as unhandled.
    // Without both, a lost packet would look just like an unanswered one.
    ASSERT_TRUE(unit.waitForFrame(TP_COMMAND, CMD_BEEP, 5000));
    EXPECT_TRUE(SimUnitProcess::waitFor(
        [this] { return unit.unparsedLines().join('\n').contains(QStringLiteral("unhandled %1 %2").arg(TP_COMMAND).arg(CMD_BEEP)); },
        5000));
    // With no reply, nothing has cleared the flag that sending the command set.
    EXPECT_TRUE(endpoint->waitAck);
}

} // namespace
