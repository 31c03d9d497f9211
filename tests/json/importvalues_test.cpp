// The values of a settings file that is to be imported pass the rules that the same values
// meet in a request body: a file whose records are sound (their checks made anew after an
// edit) but whose value the web would refuse is refused, naming the setting, and a value
// past its field is refused rather than read as empty. The unit's own files pass.
#include "tests/json/importfilefixture.h"

using namespace jsontest;

namespace {

using ImportValuesTest = ImportFileTest;

TEST_F(ImportValuesTest, AValueTheWebWouldRefuseRefusesTheFileNamingTheSetting)
{
    unit.open(5);
    struct Case
    {
        const char *what;
        std::function<void()> craft;
        const char *refusal; // in the document's "error"; null: the file passes
    };
    const Case cases[] = {
        {"a data server address with a line break", [] { putRawRecord(3001, "data.example.com\r\nX: 1"); },
         "the setting serverurl (key 3001) holds a blank or a control character"},
        {"an Ethernet data port beyond 16 bits", [] { putRawIntegerRecord(2010, 99999); },
         "the setting serverPort (key 2010) is wider than its 2 byte(s)"},
        {"an MQTT port of four bytes", [] { putRawIntegerRecord(3006, 0xFFFFFFFFu); },
         "the setting mqttport (key 3006) is wider than its 2 byte(s)"},
        {"a temperature unit of 200", [] { putU8Key(1007, 200); }, "the setting tempUnit (key 1007) is out of range 1 to 3"},
        {"a temperature unit of 0", [] { putU8Key(1007, 0); }, "the setting tempUnit (key 1007) is out of range 1 to 3"},
        {"the broadcast as static address", [] { putU8Key(2002, 0); putU32Key(2006, 0xFFFFFFFFu); },
         "the setting ipaddr (key 2006) is not a host address"},
        {"a data server address past its field", [] { putRawRecord(3001, QByteArray(92, 'a')); },
         "the setting serverurl (key 3001) is longer than 64 bytes"},
        {"an MQTT address with a line break", [] { putRawRecord(3005, "mqtt.example.com\r\n"); },
         "the setting mqtturl (key 3005) holds a blank or a control character"},
        {"a channel name that is no UTF-8", [] { putRawRecord(5206, "Pump \xff"); },
         "the setting ioName (key 5206) is no UTF-8 text"},
        {"an APN past its field", [] { putRawRecord(8003, QByteArray(50, 'a')); },
         "the setting apn (key 8003) is longer than 47 bytes"},
        {"a login password past its field", [] { putRawRecord(1010, QByteArray(20, 'x')); },
         "the setting pwdLogin (key 1010) is longer than 12 bytes"},
        {"a calibration offset wider than its 2 bytes", [] { putRawIntegerRecord(5035, 0x00010001u); },
         "the setting calibrateOffset2Wire (key 5035) is wider than its 2 byte(s)"},
        {"a channel delay beyond an hour", [] { putU16Key(5225, 3601); },
         "the setting delay (key 5225) is out of range 0 to 3600"},
        {"a channel kind of 12", [] { putU8Key(5207, 12); }, "the setting ioType (key 5207) is not a channel kind 1 to 9"},
        {"a channel that names another", [] { putU8Key(5201, 5); }, "the setting chNr (key 5201) does not name channel 2"},
        {"an error input of id 50", [] { putU8Key(7001, 50); }, "the setting errorId (key 7001) is out of range 100 to 110"},
        {"a baud rate code of 0", [] { putU8Key(10009, 0); }, "the setting baudrate (key 10009) is out of range 1 to 12"},
        {"a data server address of another scheme", [] { putRawRecord(3001, "ftp://data.example.com"); },
         "the setting serverurl (key 3001) names a scheme other than http and https"},
        {"a switch of 5", [] { putU8Key(2001, 5); }, "the setting enabled (key 2001) is not 0 or 1"},
        {"a channel switch of 2", [] { putU8Key(5203, 2); }, "the setting nonc (key 5203) is not 0 or 1"},
        {"an error input at a second pair", [] { putU8Key(7003, 100); },
         "the setting errorId (key 7003) names error input 100, which errorId (key 7001) names too"},
        // What a body may set passes: the data server's default port, the static address
        // the unit holds while DHCP is on, a switch.
        {"the data server's default port", [] { putU16Key(3002, 0); }, nullptr},
        {"the broadcast as static address beside DHCP", [] { putU8Key(2002, 1); putU32Key(2006, 0xFFFFFFFFu); }, nullptr},
        {"a switch of 1", [] { putU8Key(2001, 1); }, nullptr},
        {"two error inputs exchanged", [] { putU8Key(7001, 101); putU8Key(7003, 100); }, nullptr},
        {"a data server address with a port and a path", [] { putRawRecord(3001, "data.example.com:8080/in"); }, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const StoreValues unitBefore = StoreValues::read();
        makeFile(QStringLiteral("crafted.kls"), c.craft);
        QJsonObject document;
        const bool passes = check(QStringLiteral("crafted.kls"), document);
        EXPECT_EQ(passes, c.refusal == nullptr) << QJsonDocument(document).toJson().toStdString();
        EXPECT_EQ(document.value(QStringLiteral("error")).toString().toStdString(), c.refusal ? c.refusal : "");
        EXPECT_TRUE(StoreValues::read().differences(unitBefore).isEmpty());
    }
}

// A unit may hold values that a body could not set now (an earlier tool took them): its own
// export passes, as the web takes such a value back as it is; a file that changes one to
// another value the unit cannot hold is refused.
TEST_F(ImportValuesTest, ValuesTheUnitAlreadyHoldsPassAsTheyAre)
{
    unit.open(5);
    putU8Key(2001, 2);  // a switch
    putU8Key(1007, 0);  // tempUnit
    putU8Key(7002, 2);  // an error input's report switch
    putU8Key(7003, 100); // the first error input at the second pair too
    DbStoreInit(0);
    struct Case
    {
        const char *what;
        std::function<void()> craft;
        const char *refusal;
    };
    const Case cases[] = {
        {"the unit's own settings", [] {}, nullptr},
        {"another change beside them", [] { putU8Key(9003, 1); }, nullptr},
        {"the doubled error input put right", [] { putU8Key(7003, 101); }, nullptr},
        {"another switch value", [] { putU8Key(2001, 3); }, "the setting enabled (key 2001) is not 0 or 1"},
        {"another temperature unit off the list", [] { putU8Key(1007, 4); },
         "the setting tempUnit (key 1007) is out of range 1 to 3"},
        {"the doubled error input at a third pair", [] { putU8Key(7005, 100); },
         "the setting errorId (key 7005) names error input 100, which errorId (key 7001) names too"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        makeFile(QStringLiteral("held.kls"), c.craft);
        QJsonObject document;
        EXPECT_EQ(check(QStringLiteral("held.kls"), document), c.refusal == nullptr)
            << QJsonDocument(document).toJson().toStdString();
        EXPECT_EQ(document.value(QStringLiteral("error")).toString().toStdString(), c.refusal ? c.refusal : "");
    }
}

// A unit's own image, exported as it is, passes in every settings version.
TEST_F(ImportValuesTest, TheUnitsOwnSettingsPassInEveryVersion)
{
    for (int version = 1; version <= 5; ++version) {
        SCOPED_TRACE(version);
        unit.open(version);
        makeFile(QStringLiteral("own.kls"), [] {});
        QJsonObject document;
        EXPECT_TRUE(check(QStringLiteral("own.kls"), document)) << QJsonDocument(document).toJson().toStdString();
        DbStoreResetForTest();
    }
}

} // namespace
