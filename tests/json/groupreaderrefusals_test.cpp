// Bodies that the channel, deltaT, call-list, system-input and modem readers refuse: the
// reader returns false, writes nothing at all and says why.
#include "tests/json/unitgroups.h"
#include "tests/support/logcapture.h"

using namespace jsontest;

namespace {

// Selects which reader expectRefused calls; the readers differ in their arguments, so a table
// cannot hold them directly.
enum class Reader { IoChannel, DeltaT, CallList, SysInputs, Modem };

// One table row. The defaults at the end let most rows name only reader, body and reason. A row
// that needs another version has to give the channel as well, so {..., 1, 3} means channel 1 and
// version 3.
struct Refusal {
    Reader reader;
    // expectRefused sends its own body argument and not this one, so rows with a computed body
    // leave it empty.
    const char *body;
    const char *why;  // a part of the logged reason
    // Used by the IoChannel and DeltaT readers only. Channel 2 is the PT100 one.
    int channel = 1;
    // Some limits depend on the version: a telnr may have 15 bytes in version 1 and 39 in version
    // 2.
    int version = 5;
    const Hardware *hardware = &hardwareTypes[0];
};

// The character is taken as Latin-1, so '\xe4' becomes one character that needs two bytes in
// UTF-8.
QString text(int length, char c = 'x')
{
    return QString(length, QLatin1Char(c));
}

// Runs one refused body against a newly opened unit and checks every trace it could leave: the
// return value, the bytes written to flash, the stored values, the partner number and the log.
class GroupReaderRefusalTest : public ::testing::Test {
protected:
    // An ASSERT in here ends only this call, so the loops in the tests go on with their next row.
    void expectRefused(const Refusal &r, const QByteArray &body)
    {
        // Opened anew for each body, so that a row which wrongly stores something cannot disturb
        // the rows after it.
        unit.open(r.version);
        useHardware(*r.hardware);
        storeReadings();
        // Gives channel 2 the temperature rules, so the same member can be refused there for
        // another reason than on channel 1.
        ASSERT_TRUE(setUint8Setting(channelKey(2, 7), IOTYPE_PT100_2WIRE, 9, true));  // a PT100 channel
        SettingsToFromJson json;
        // Taken after all preparations, since they write to the store themselves; a snapshot taken
        // earlier would report their changes as the reader's.
        const StoreValues before = StoreValues::read();
        // Has to follow the preparations too, as the check below expects a count of 0 bytes for
        // the reader alone.
        Board_Flash_SetWriteBudgetForTest(-1);
        tarntest::LogCapture log;
        // Any value but 255 will do here. The channel reader must set 255 on refusal, so a partner
        // it left alone shows up.
        quint8 partner = 7;
        // Starts as true, so a Reader value without a case below fails the test instead of passing
        // as a refusal.
        bool accepted = true;
        switch (r.reader) {
        case Reader::IoChannel: accepted = json.setIoChannelFromJsonKeyVal(r.channel, body, &partner, tempUnitTypes); break;
        case Reader::DeltaT: accepted = json.setDeltaTFromJsonKeyVal(r.channel, body); break;
        case Reader::CallList: accepted = json.setCallListFromJsonKeyVal(body); break;
        case Reader::SysInputs: accepted = json.setSysInputsFromJsonKeyVal(body); break;
        case Reader::Modem: accepted = json.setModemFromJsonKeyVal(body); break;
        }
        EXPECT_FALSE(accepted) << body.constData();
        // Stricter than comparing values: a write that is undone again, or that repeats the old
        // value, leaves no difference but still counts bytes.
        EXPECT_EQ(Board_Flash_BytesWrittenForTest(), 0) << body.constData();
        EXPECT_EQ(StoreValues::read().differences(before), QList<quint16>()) << body.constData();
        if (r.reader == Reader::IoChannel) {
            EXPECT_EQ(partner, 255) << body.constData();
        }
        // A refusal for the wrong reason fails as well. The message then prints the whole log,
        // which shows the reason that was given.
        EXPECT_TRUE(log.contains(QtCriticalMsg, QLatin1String(r.why)))
            << body.constData() << "\n" << log.lines().join(QLatin1Char('\n')).toStdString();
    }

    UnitStore unit;
};

// Builds the body through QJsonDocument, so long or non-ASCII texts need no escaping by hand. The
// value may itself be an object, as for cltSrvMode.
QByteArray bodyWith(const char *member, const QJsonValue &value)
{
    return QJsonDocument(QJsonObject{{QLatin1String(member), value}}).toJson();
}

} // namespace

// Valid JSON whose top level is an array, text, number or null is refused with the same reason as
// broken text. Each of the five readers gets all seven bodies.
TEST_F(GroupReaderRefusalTest, BodiesThatAreNoJsonObject)
{
    for (Reader reader : {Reader::IoChannel, Reader::DeltaT, Reader::CallList, Reader::SysInputs, Reader::Modem}) {
        for (const char *body : {"", "not json", "[1, 2]", "\"text\"", "42", "null", "{\"ioType\": "})
            expectRefused({reader, body, "the body is no JSON"}, body);
    }
}

// Two numbers can be wrong: the channel argument and the chNr in the body, which must name the
// same channel. 257 would become 1 if cut to 8 bits and then match channel 1, so the comparison
// has to use the whole number; "1" as a text does not count either.
TEST_F(GroupReaderRefusalTest, ChannelNumbersOutsideZeroToSeven)
{
    const Refusal cases[] = {
        {Reader::IoChannel, R"({"ioType": 1})", "the channel number 8 is not 0 to 7", 8},
        {Reader::IoChannel, R"({"ioType": 1})", "the channel number -1 is not 0 to 7", -1},
        {Reader::IoChannel, R"({"ioType": 1})", "the channel number 255 is not 0 to 7", 255},
        {Reader::IoChannel, R"({"chNr": 9, "ioType": 1})", "chNr does not name channel 1", 1},
        {Reader::IoChannel, R"({"chNr": 257, "ioType": 1})", "chNr does not name channel 1", 1},
        {Reader::IoChannel, R"({"chNr": "1"})", "chNr does not name channel 1", 1},
        {Reader::DeltaT, R"({"deltaT": "1"})", "the channel number 8 is not 0 to 7", 8},
        {Reader::DeltaT, R"({"deltaT": "1"})", "the channel number -3 is not 0 to 7", -3},
    };
    for (const Refusal &r : cases)
        expectRefused(r, r.body);
}

// Covers the type, range and length of the channel's members. The type comes first: true and "2"
// are not accepted as whole numbers, and the scaled values must be texts, so a plain 5 is refused
// for minScope.
TEST_F(GroupReaderRefusalTest, ChannelMembers)
{
    // Several numbers would look valid if they were cut before the check: 258 becomes kind 2 in 8
    // bits, and 65596 becomes a delay of 60 in 16 bits. Others lie one step past the end:
    // "65.536", and "2147483.648", which is one thousandth more than a qint32 holds. Rows with
    // channel 2 meet the PT100 rules, where "1e300" and "nan" are refused as temperature
    // differences and "2100" lies beyond the scale. "3000000" would be 3000000000 thousandths and
    // is therefore reported as no number.
    const Refusal cases[] = {
        {Reader::IoChannel, R"({"ioType": 0})", "ioType is not a channel kind 1 to 9"},
        {Reader::IoChannel, R"({"ioType": 10})", "ioType is not a channel kind 1 to 9"},
        {Reader::IoChannel, R"({"ioType": 258})", "ioType is not a channel kind 1 to 9"},
        {Reader::IoChannel, R"({"ioType": "2"})", "ioType is not a whole number"},
        {Reader::IoChannel, R"({"ioType": 2.5})", "ioType is not a whole number"},
        {Reader::IoChannel, R"({"nonc": true})", "nonc is not a whole number"},
        {Reader::IoChannel, R"({"puls": 2})", "puls is not 0 or 1"},
        {Reader::IoChannel, R"({"alarmToServer": -1})", "alarmToServer is not 0 or 1"},
        {Reader::IoChannel, R"({"acdc": 7})", "acdc follows from puls and ioType"},
        {Reader::IoChannel, R"({"acdc": "0"})", "acdc follows from puls and ioType"},
        {Reader::IoChannel, R"({"ioName": "a\ud800"})", "ioName holds half of a character"},
        {Reader::IoChannel, R"({"callList": 4})", "callList is out of range 0 to 3"},
        {Reader::IoChannel, R"({"delay": 3601})", "delay is out of range 0 to 3600"},
        {Reader::IoChannel, R"({"delay": 65596})", "delay is out of range 0 to 3600"},
        {Reader::IoChannel, R"({"delay": -1})", "delay is out of range"},
        {Reader::IoChannel, R"({"logtime": 65001})", "logtime is out of range 0 to 65000"},
        {Reader::IoChannel, R"({"pulseTime": 256})", "pulseTime is out of range 0 to 255"},
        {Reader::IoChannel, R"({"pulseCntMode": 4})", "pulseCntMode is out of range 0 to 3"},
        {Reader::IoChannel, R"({"minScope": "70"})", "minScope is out of range 0 to 65.535"},
        {Reader::IoChannel, R"({"maxScope": "65.536"})", "maxScope is out of range 0 to 65.535"},
        {Reader::IoChannel, R"({"minScope": "-0.001"})", "minScope is out of range"},
        {Reader::IoChannel, R"({"maxScope": "ten"})", "maxScope is not a number"},
        {Reader::IoChannel, R"({"minScope": 5})", "minScope is not a text"},
        {Reader::IoChannel, R"({"minScope": "2100"})", "minScope is a temperature beyond the PT100 scale", 2},
        {Reader::IoChannel, R"({"maxScope": "x"})", "maxScope is not a number", 2},
        {Reader::IoChannel, R"({"thresholdActive1": "abc"})", "thresholdActive1 is not a number"},
        {Reader::IoChannel, R"({"thresholdIdle2": ""})", "thresholdIdle2 is not a number"},
        {Reader::IoChannel, R"({"unitMaxScope": "2147483.648"})", "unitMaxScope is not a number"},
        {Reader::IoChannel, R"({"deltaT": "warm"})", "deltaT is not a number"},
        {Reader::IoChannel, R"({"deltaT": "1e300"})", "deltaT is no temperature difference", 2},
        {Reader::IoChannel, R"({"deltaT": "nan"})", "deltaT is no temperature difference", 2},
        {Reader::IoChannel, R"({"unit": "abcdefgh"})", "unit is longer than 7 bytes"},
        {Reader::IoChannel, R"({"unit": "abcdefgh"})", "unit is longer than 7 bytes", 2},
        {Reader::IoChannel, R"({"unit": 5})", "unit is not a text"},
        {Reader::DeltaT, R"({"deltaT": "warm"})", "deltaT is not a number"},
        {Reader::DeltaT, R"({"deltaT": 1.5})", "deltaT is not a text"},
        {Reader::DeltaT, R"({"deltaT": "3000000"})", "deltaT is not a number"},
    };
    for (const Refusal &r : cases)
        expectRefused(r, r.body);
    // Texts too long for their fields, and acceptable members before a refused one.
    expectRefused({Reader::IoChannel, "", "ioName is longer than 47 bytes"}, bodyWith("ioName", text(48)));
    // One byte over the limit of 24.
    expectRefused({Reader::IoChannel, "", "thresholdText1 is longer than 24 bytes"}, bodyWith("thresholdText1", text(25)));
    // Only 13 characters, but 26 bytes in UTF-8: the limit counts bytes, not characters.
    expectRefused({Reader::IoChannel, "", "thresholdText2 is longer than 24 bytes"}, bodyWith("thresholdText2", text(13, '\xe4')));
    // Every member before callList is acceptable, yet none may be stored. The reader has to check
    // the whole body before its first write; storing member by member would fail here.
    expectRefused({Reader::IoChannel, "", "callList is out of range"},
                  R"({"chNr": 1, "ioType": 6, "nonc": 1, "puls": 1, "ioName": "new", "callList": 4})");
}

// Both listNr and items are required, unlike the members of a channel, which may be left out.
// Entries are counted from 0 in the reasons, so "item 1" is the second one.
TEST_F(GroupReaderRefusalTest, CallLists)
{
    // 258 would be list 2 in 8 bits. Nine empty objects are refused for their number alone. An
    // entry with an empty name may not carry a telnr, and a wrong second entry refuses the list
    // although the first one is good.
    const Refusal cases[] = {
        {Reader::CallList, R"({"items": []})", "listNr is missing"},
        {Reader::CallList, R"({"listNr": 3, "items": []})", "listNr is not a call list 0 to 2"},
        {Reader::CallList, R"({"listNr": 258, "items": []})", "listNr is not a call list 0 to 2"},
        {Reader::CallList, R"({"listNr": -1, "items": []})", "listNr is not a call list 0 to 2"},
        {Reader::CallList, R"({"listNr": "1", "items": []})", "listNr is not a call list 0 to 2"},
        {Reader::CallList, R"({"listNr": 1})", "items is missing"},
        {Reader::CallList, R"({"listNr": 1, "items": {}})", "items is not an array"},
        {Reader::CallList, R"({"listNr": 1, "items": [{}, {}, {}, {}, {}, {}, {}, {}, {}]})", "items has more than 8 entries"},
        {Reader::CallList, R"({"listNr": 1, "items": [{}, 5]})", "item 1 is not an object"},
        {Reader::CallList, R"({"listNr": 0, "items": [{"name": 5}]})", "item 0 name is not a text"},
        {Reader::CallList, R"({"listNr": 0, "items": [{"name": "a", "telnr": null}]})", "item 0 telnr is not a text"},
        {Reader::CallList, R"({"listNr": 0, "items": [{"name": "", "telnr": "0612"}]})", "item 0 telnr is given for an entry without a name"},
        {Reader::CallList, R"({"listNr": 2, "items": [{"name": "a", "acceptTime": 256}]})", "item 0 acceptTime is out of range 0 to 255"},
        {Reader::CallList, R"({"listNr": 2, "items": [{"name": "a", "acceptTime": "20"}]})", "item 0 acceptTime is not a whole number"},
        {Reader::CallList, R"({"listNr": 2, "items": [{"name": "a"}, {"name": "b", "acceptTime": -1}]})", "item 1 acceptTime is out of range"},
    };
    for (const Refusal &r : cases)
        expectRefused(r, r.body);
    // Puts the tested member into the second entry, behind a good first one, so the reason must
    // name item 1.
    const auto listWith = [](const char *member, const QString &value) {
        return QJsonDocument(QJsonObject{{QStringLiteral("listNr"), 1},
                                         {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("a")}},
                                                                              QJsonObject{{QLatin1String(member), value}}}}})
            .toJson();
    };
    expectRefused({Reader::CallList, "", "item 1 name is longer than 31 bytes"}, listWith("name", text(32)));
    // This entry has no name either, which is a reason for refusal of its own; the length must
    // still be the one reported. The last two arguments are channel 1, which this reader does not
    // use, and version 2.
    expectRefused({Reader::CallList, "", "item 1 telnr is longer than 39 bytes", 1, 2}, listWith("telnr", text(40, '1')));
    // Version 1 has the shorter field, so 16 digits, which would fit in version 2, are too many
    // here.
    expectRefused({Reader::CallList, "", "item 1 telnr is longer than 15 bytes", 1, 1}, listWith("telnr", text(16, '1')));
}

// Error inputs are named by errorId, 100 to 110, and not by their place in the array. Each may
// appear once, so the array has at most 11 elements.
TEST_F(GroupReaderRefusalTest, SystemInputs)
{
    // In the first row pwrFailName is acceptable and must still not be stored. Where 104 is given
    // twice, the reason names both places. The last row sends twelve elements with the same
    // errorId and must be refused for their number, not for the repetition.
    const Refusal cases[] = {
        {Reader::SysInputs, R"({"pwrFailCallList": 4, "pwrFailName": "x"})", "pwrFailCallList is out of range 0 to 3"},
        {Reader::SysInputs, R"({"pwrFailCallList": 1, "errorsCallList": 5})", "errorsCallList is out of range 0 to 3"},
        {Reader::SysInputs, R"({"pwrFailReportToServer": true})", "pwrFailReportToServer is not a whole number"},
        {Reader::SysInputs, R"({"pwrFailName": 3})", "pwrFailName is not a text"},
        {Reader::SysInputs, R"({"errors": {}})", "errors is not an array"},
        {Reader::SysInputs, R"({"errors": [5]})", "errors element 0 is not an object"},
        {Reader::SysInputs, R"({"errors": [{"reportEnable": 1}]})", "errors element 0 names no error input"},
        {Reader::SysInputs, R"({"errors": [{"errorId": 100}, {"errorId": 99}]})", "errors element 1 errorId is out of range 100 to 110"},
        {Reader::SysInputs, R"({"errors": [{"errorId": 111}]})", "errors element 0 errorId is out of range 100 to 110"},
        {Reader::SysInputs, R"({"errors": [{"errorId": "105"}]})", "errors element 0 errorId is not a whole number"},
        {Reader::SysInputs, R"({"errors": [{"errorId": 105, "reportEnable": "1"}]})", "errors element 0 reportEnable is not a whole"},
        {Reader::SysInputs, R"({"errors": [{"errorId": 105, "reportEnable": 2}]})", "errors element 0 reportEnable is not 0 or 1"},
        {Reader::SysInputs, R"({"siReportRecover": -1})", "siReportRecover is not 0 or 1"},
        {Reader::SysInputs, R"({"errors": [{"errorId": 104}, {"errorId": 104}]})",
         "errors element 0 names error input 104, which stands at element 1 too"},
        {Reader::SysInputs,
         R"({"errors": [{"errorId": 100}, {"errorId": 100}, {"errorId": 100}, {"errorId": 100}, {"errorId": 100}, {"errorId": 100},
                        {"errorId": 100}, {"errorId": 100}, {"errorId": 100}, {"errorId": 100}, {"errorId": 100}, {"errorId": 100}]})",
         "errors has more than 11 elements"},
    };
    for (const Refusal &r : cases)
        expectRefused(r, r.body);
    // 48 bytes, one more than fits.
    expectRefused({Reader::SysInputs, "", "pwrFailName is longer than 47 bytes"}, bodyWith("pwrFailName", text(48)));
}

// Members of the nested objects are reported with the object's name in front, such as "rs232
// baudrate". An object given as a number or text is refused before its members matter.
TEST_F(GroupReaderRefusalTest, Modem)
{
    const Refusal cases[] = {
        {Reader::Modem, R"({"localPlcConnection": 2})", "localPlcConnection is out of range 0 to 1"},
        {Reader::Modem, R"({"rs232": {"baudrate": 0}})", "rs232 baudrate is out of range 1 to 12"},
        {Reader::Modem, R"({"rs232": {"baudrate": 13}})", "rs232 baudrate is out of range 1 to 12"},
        {Reader::Modem, R"({"rs232": {"params": 5}})", "rs232 params is out of range 0 to 4"},
        {Reader::Modem, R"({"rs232": {"handshakeOn": true}})", "rs232 handshakeOn is not a whole number"},
        {Reader::Modem, R"({"rs232": 5})", "rs232 is not an object"},
        {Reader::Modem, R"({"cltSrvMode": "x"})", "cltSrvMode is not an object"},
        {Reader::Modem, R"({"cltSrvMode": {"connType": 4}})", "cltSrvMode connType is out of range 0 to 3"},
        {Reader::Modem, R"({"cltSrvMode": {"remSrvIp": ""}})", "cltSrvMode remSrvIp is not an IPv4 address"},
        {Reader::Modem, R"({"cltSrvMode": {"remSrvIp": "1.2.3"}})", "cltSrvMode remSrvIp is not an IPv4 address", 1, 3},
        {Reader::Modem, R"({"cltSrvMode": {"serverIpPlc": ""}})", "cltSrvMode serverIpPlc is not an IPv4 address"},
        {Reader::Modem, R"({"cltSrvMode": {"remSrvPort": 65536}})", "cltSrvMode remSrvPort is out of range 0 to 65535"},
        {Reader::Modem, R"({"cltSrvMode": {"listenPortPlc": -1}})", "cltSrvMode listenPortPlc is out of range"},
        {Reader::Modem, R"({"cltSrvMode": {"serverPortPlc": 70000}})", "cltSrvMode serverPortPlc is out of range"},
        {Reader::Modem, R"({"cltSrvMode": {"listenPortRem": 65536}})", "cltSrvMode listenPortRem is out of range"},
        {Reader::Modem, R"({"cltSrvMode": {"ipWhiteList_0": "1.2.3"}})", "cltSrvMode ipWhiteList_0 is not an IPv4 address"},
        {Reader::Modem, R"({"cltSrvMode": {"ipWhiteList_1": "256.1.1.1"}})", "cltSrvMode ipWhiteList_1 is not an IPv4 address"},
        {Reader::Modem, R"({"localPlcConnection": 1, "rs232": {"echoOn": 1}, "connectString": 12})", "connectString is not a text"},
    };
    for (const Refusal &r : cases)
        expectRefused(r, r.body);
    expectRefused({Reader::Modem, "", "connectString is longer than 12 bytes"}, bodyWith("connectString", text(13)));
    // The text lies inside cltSrvMode, so the length check has to reach nested members too: 65
    // bytes against a limit of 64, in version 4.
    expectRefused({Reader::Modem, "", "remSrvUrl is longer than 64 bytes", 1, 4},
                  bodyWith("cltSrvMode", QJsonObject{{QStringLiteral("remSrvUrl"), text(65)}}));
}
