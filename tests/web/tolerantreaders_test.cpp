// What the readers take over the wire, with the editing state's own appliers on the unit's
// store: addresses as a URL may hold them, every document the tool serves taken back, a
// command-line server that is no address, and status of channels the unit has not got.
#include "settings/channelconversions.h"
#include "settings/typedsettings.h"
#include "statemachine/states/kleditsettings.h"
#include "tests/web/webtestsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace webtest {
namespace {

constexpr quint16 keyServerHost = 3001;
constexpr quint16 keyServerPort = 3002;
constexpr quint16 keyServerPath = 3003;
constexpr quint16 keyDbgTcpCliServer = 2014;

class TolerantReadersTest : public WebServerTest
{
protected:
    void SetUp() override
    {
        WebServerTest::SetUp();
        if (HasFatalFailure())
            return;
        editState = std::make_unique<KL_EditSettings>(nullptr);
        session->activeState = editState.get();
        session->klSwVersion = 10200;
        server->setEditingLookup([this] { return reporting; });
        reporting = editState.get();
    }

    void TearDown() override
    {
        session->activeState = nullptr;
        reporting = nullptr;
        editState.reset();
        WebServerTest::TearDown();
    }

    static QJsonObject objectOf(const QByteArray &body) { return QJsonDocument::fromJson(body).object(); }

    std::unique_ptr<KL_EditSettings> editState;
    EditingSession *reporting = nullptr;
};

TEST_F(TolerantReadersTest, ServerAddressesAreTakenAndWhatIsServedComesBack)
{
    const QString fullHost = QStringLiteral("host-of-sixty-four-characters.in-several-labels.example.net.test");
    ASSERT_EQ(fullHost.size(), 64);
    const QString fullPath = QStringLiteral("/") + QString(23, QLatin1Char('p'));
    struct Case {
        QByteArray body; // empty: the stored parts stand as they are
        QString host;
        int port;
        QString path;
    };
    const Case cases[] = {
        {R"({"serverurl": "http://[2001:db8::7]:8080/data"})", "2001:db8::7", 8080, "/data"},
        // A new address without a port has none, not the port of the one before.
        {R"({"serverurl": "https://[fe80::1]/x"})", "https://[fe80::1]", 0, "/x"},
        {R"({"serverurl": "http://h.example:81/x"})", "h.example", 81, "/x"},
        {R"({"serverurl": "http://h.example/x?unit=1"})", "h.example", 0, "/x?unit=1"},
        // Parts a new address may not hold (user information, a fragment), as another tool
        // stored them: served and taken back as they are.
        {QByteArray(), "user:secret@h.example", 81, "/x#top"},
        // Joined beyond the 64 characters of the host's field, as stored.
        {QByteArray(), fullHost, 65535, fullPath},
        {QByteArray(), "https://" + fullHost.mid(8), 8443, fullPath},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.isEmpty() ? c.host.toStdString() : c.body.toStdString());
        if (c.body.isEmpty()) {
            ASSERT_TRUE(setQStringSetting(keyServerHost, c.host, false));
            ASSERT_TRUE(setUint16Setting(keyServerPort, c.port, 65535, false));
            ASSERT_TRUE(setQStringSetting(keyServerPath, c.path, true));
        } else {
            EXPECT_EQ(put("/settings/server", c.body).status, 200);
        }
        const HttpAnswer served = get("/settings/server");
        ASSERT_EQ(served.status, 200);
        EXPECT_EQ(put("/settings/server", served.body).status, 200) << served.body.constData();
        EXPECT_EQ(getQStringSettingValue(keyServerHost).toStdString(), c.host.toStdString());
        EXPECT_EQ(getUint16SettingValue(keyServerPort), c.port);
        EXPECT_EQ(getQStringSettingValue(keyServerPath).toStdString(), c.path.toStdString());
        EXPECT_EQ(get("/settings/server").body, served.body);
    }
}

TEST_F(TolerantReadersTest, ACommandLineServerThatIsNoAddressIsStoredAsNone)
{
    for (const char *text : {"no address", "1.2.3.256", "pc.example", ""}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(setUint32Setting(keyDbgTcpCliServer, 0x0900007Fu, 0xFFFFFFFFu, true));
        EXPECT_EQ(put("/settings/ethernet", QByteArray(R"({"dbgTcpCliServerIpAddr": ")") + text + "\"}").status, 200);
        EXPECT_EQ(getUint32SettingValue(keyDbgTcpCliServer), 0xFFFFFFFFu);
        const HttpAnswer served = get("/settings/ethernet");
        ASSERT_EQ(served.status, 200);
        EXPECT_EQ(objectOf(served.body).value(QStringLiteral("dbgTcpCliServerIpAddr")).toString(),
                  QStringLiteral("255.255.255.255"));
        EXPECT_EQ(put("/settings/ethernet", served.body).status, 200) << served.body.constData();
        EXPECT_EQ(getUint32SettingValue(keyDbgTcpCliServer), 0xFFFFFFFFu);
    }
}

TEST_F(TolerantReadersTest, AChannelNumberBeyondTheChannelsConvertsAsZeroSettings)
{
    // In the store's status area (firmware 1.2.0 on) and in the all-status records of older
    // firmware, at a PT100 position (3) and another (5): the channel reads no settings, so it
    // shows "0", at the PT100 position of the status area the temperature of 0 less no
    // offset, and no unit name.
    ASSERT_TRUE(setUint8Setting(ioChannelKey(3, IOCH_IO_TYPE), IOTYPE_PT100_2WIRE, 255, false));
    ASSERT_TRUE(setInt32Setting(ioChannelKey(3, IOCH_DELTA_T), 1500, INT32_MAX, false));
    ASSERT_TRUE(setUint8Setting(ioChannelKey(5, IOCH_IO_TYPE), IOTYPE_ANALOG_0_10V, 255, false));
    FakeEditing records;
    const struct {
        int position;
        quint8 chNr;
        bool fromRecords;
        const char *unitValue;
        const char *unitValueWithDeltaT; // null: absent
    } cases[] = {{3, 8, false, "0.0", "0"}, {3, 9, true, "0", "0"}, {3, 255, false, "0.0", "0"},
                 {3, 255, true, "0", "0"},  {5, 10, false, "0", nullptr}, {5, 10, true, "0", nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("channel %1 at %2%3")
                         .arg(c.chNr)
                         .arg(c.position)
                         .arg(c.fromRecords ? " (records)" : "")
                         .toStdString());
        const int base = 1000 + 100 * c.position;
        ASSERT_TRUE(rtsetSetUint8Setting(quint16(base + 1), c.chNr, 255, false));
        ASSERT_TRUE(rtsetSetUint16Setting(quint16(base + 4), 77, 65535, false));
        records.ioStatus[c.position] = IoChannelStatus{c.chNr, 0, 1, 77, 0, 0, 0};
        reporting = c.fromRecords ? static_cast<EditingSession *>(&records) : editState.get();
        session->klSwVersion = c.fromRecords ? 10105 : 10200;

        const HttpAnswer answer = get("/status/ioChannels");
        ASSERT_EQ(answer.status, 200);
        const QJsonObject channel =
            objectOf(answer.body).value(QStringLiteral("ioStatus")).toArray().at(c.position).toObject();
        EXPECT_EQ(channel.value(QStringLiteral("channel")).toInt(), c.chNr) << answer.body.constData();
        EXPECT_EQ(channel.value(QStringLiteral("value")).toInt(), 77);
        EXPECT_EQ(channel.value(QStringLiteral("unitValue")), QJsonValue(QLatin1String(c.unitValue)));
        if (c.unitValueWithDeltaT) {
            EXPECT_EQ(channel.value(QStringLiteral("unitValueWithDeltaT")),
                      QJsonValue(QLatin1String(c.unitValueWithDeltaT)));
        } else {
            EXPECT_FALSE(channel.contains(QStringLiteral("unitValueWithDeltaT")));
        }
        EXPECT_EQ(channel.value(QStringLiteral("unitName")), QJsonValue(QString()));
    }
}

} // namespace
} // namespace webtest
