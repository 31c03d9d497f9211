// Every setting of every settings version on the user's road, through the REST interface
// alone: each member of each group is changed over PUT, exported, changed again, the export
// imported over the staged changes and programmed; after the unit's restart the web
// application reads back what the file held and the unit's own image holds what the file
// holds. Nothing staged reaches the unit without a programming, and a careless user's steps
// on the way (a damaged or cut file offered for import, an export under a name already
// taken, a logout without programming) change nothing that was there.
#include "app/tarnapp.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "statemachine/states/kleditsettings.h"
#include "tests/app/restroad.h"
#include "tests/app/settingsfileimage.h"
#include "web/settingsfiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStateMachine>
#include <QTest>

#include <string>
#include <vector>

namespace {

using approad::activeState;

constexpr quint16 keyLocationName = 1001;
constexpr quint16 keyTextActive = 1003;
constexpr quint16 keyLoginActive = 1008;
constexpr quint16 keySettingsChanged = 1009;
constexpr quint16 keyAllowEditFixedSettings = 65001;

// One document of the web application: where it is read, where it is changed, and the
// members that name what the document is about (sent along, never changed).
struct Document
{
    QByteArray get;
    QByteArray put;
    QJsonObject names;
};

std::vector<Document> documents()
{
    std::vector<Document> all = {
        {"/settings/system", "/settings/system", {}},       {"/settings/ethernet", "/settings/ethernet", {}},
        {"/settings/server", "/settings/server", {}},       {"/settings/gprs", "/settings/gprs", {}},
        {"/settings/gsm", "/settings/gsm", {}},             {"/settings/systemInputs", "/settings/systemInputs", {}},
        {"/settings/modem", "/settings/modem", {}},
    };
    for (int ch = 0; ch < 8; ++ch)
        all.push_back({"/settings/channel?ch=" + QByteArray::number(ch), "/settings/channel", {{"chNr", ch}}});
    for (int list = 0; list < 3; ++list)
        all.push_back({"/settings/callList?list=" + QByteArray::number(list), "/settings/callList", {{"listNr", list}}});
    return all;
}

// Members that are no setting a user changes: the marks of the login and of a change, the
// password (never shown), and what names an element.
const QSet<QString> &unchangeable()
{
    static const QSet<QString> names = {"loginActive", "settingsChanged", "pwdLogin", "chNr", "listNr", "errorId",
                                        "acdc", "port", "scriptPath", "inputs"};
    return names;
}

const QSet<QString> &addressMembers()
{
    static const QSet<QString> names = {"ipaddr",   "gateway",     "dnsserver",     "dbgUdpServerIpAddr",
                                        "dbgTcpCliServerIpAddr", "remSrvIp", "serverIpPlc", "ipWhiteList_0",
                                        "ipWhiteList_1"};
    return names;
}

// How one document is changed: the round (1 or 2), a count that tells its members apart, and
// the channel kinds its hardware offers (for a channel).
struct Change
{
    int round;
    QList<int> kinds;
    int n = 0;
};

// A valid value of the member for the round, other than the one it has and, in round 2,
// other than round 1's (a switch of round 2 goes back to what it was).
QJsonValue changed(const QString &name, const QJsonValue &value, Change &c)
{
    ++c.n;
    const int round = c.round;
    const QString r = QString::number(round);
    if (value.isBool())
        return !value.toBool();
    if (value.isDouble()) {
        const int v = value.toInt();
        if (name == "ioType") {
            // Kinds that read the other members alike; a channel without one keeps none.
            QList<int> others;
            for (int kind : c.kinds)
                if (kind != v && kind != 5 && kind != 6 && kind != 7)
                    others << kind;
            return others.size() >= round ? others.at(round - 1) : v;
        }
        if (name == "tempUnit")
            return v % 3 + 1;  // the next of the three units offered
        if (v == 0 || v == 1)
            return round == 1 ? 1 - v : v;
        return v == round ? round + 2 : round;
    }
    if (!value.isString())
        return value;
    const QString text = value.toString();
    if (name == "serverurl")
        return QStringLiteral("https://round%1.example:84%1/p%1/q").arg(r);
    if (name == "netmask")
        return round == 1 ? "255.255.0.0" : "255.255.255.0";
    if (addressMembers().contains(name))
        return QStringLiteral("10.%1.0.%2").arg(r).arg(c.n % 200 + 1);
    if (name.endsWith("Lvl"))
        return text == "info" ? (round == 1 ? "debug" : "details") : (round == 1 ? "info" : "debug");
    if (name == "mqtturl" || name == "remSrvUrl")
        return QStringLiteral("mqtt%1.example").arg(r);
    if (name == "telnr" || name.endsWith("SMSnr") || name.endsWith("TelNr"))
        return QStringLiteral("0612%1%2").arg(r).arg(c.n, 3, 10, QLatin1Char('0'));
    if (name == "pukcode")
        return round == 1 ? "12345678" : "87654321";
    if (name == "pincode" || name == "newpin")
        return round == 1 ? "1357" : "2468";
    if (name.endsWith("Email"))
        return QStringLiteral("r%1@x.example").arg(r);
    // A channel's numbers, written as decimals.
    bool isNumber = false;
    text.toDouble(&isNumber);
    if (isNumber)
        return QString::number(round + (c.n % 9) * 0.125);
    return QStringLiteral("t%1-%2").arg(r).arg(c.n);
}

QJsonValue changedTree(const QString &name, const QJsonValue &value, Change &c);

QJsonObject changedObject(const QJsonObject &object, Change &c)
{
    QJsonObject out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (unchangeable().contains(it.key()))
            out.insert(it.key(), it.value());
        else
            out.insert(it.key(), changedTree(it.key(), it.value(), c));
    }
    return out;
}

QJsonValue changedTree(const QString &name, const QJsonValue &value, Change &c)
{
    if (value.isObject())
        return changedObject(value.toObject(), c);
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &element : value.toArray())
            out.append(changedTree(name, element, c));
        return out;
    }
    return changed(name, value, c);
}

// The members where two documents differ, by path; the marks of the login and of a change
// follow the session, not the user.
void differences(const QString &path, const QJsonValue &a, const QJsonValue &b, QStringList &out)
{
    if (a.isObject() && b.isObject()) {
        const QJsonObject x = a.toObject(), y = b.toObject();
        QStringList keys = x.keys() + y.keys();
        keys.removeDuplicates();
        keys.removeAll("loginActive");
        keys.removeAll("settingsChanged");
        for (const QString &key : keys)
            differences(path + '.' + key, x.value(key), y.value(key), out);
    } else if (a.isArray() && b.isArray()) {
        const QJsonArray x = a.toArray(), y = b.toArray();
        for (int i = 0; i < qMax(x.size(), y.size()); ++i)
            differences(path + '[' + QString::number(i) + ']', x.at(i), y.at(i), out);
    } else if (a != b) {
        out << path + ": " + QString::fromUtf8(QJsonDocument(QJsonArray{a, b}).toJson(QJsonDocument::Compact));
    }
}

// What the web application shows of every document, by its GET.
using Shown = std::vector<QJsonObject>;

std::string differencesOf(const Shown &a, const Shown &b, const QSet<QString> &ignored = {})
{
    QStringList out;
    const std::vector<Document> all = documents();
    for (size_t i = 0; i < all.size() && i < a.size() && i < b.size(); ++i)
        differences(QString::fromLatin1(all[i].get), a[i], b[i], out);
    QStringList kept;
    for (const QString &line : out) {
        bool skip = false;
        for (const QString &name : ignored)
            skip = skip || line.contains('.' + name + ':');
        if (!skip)
            kept << line;
    }
    return kept.join('\n').toStdString();
}

using settingsimage::fileValues;
using settingsimage::readAll;
using settingsimage::recordOffset;
using settingsimage::writeFile;

// The keys where the unit's image differs from the file, but for those the road changes on
// purpose.
std::string keysDiffering(const QMap<quint16, QByteArray> &unit, const QMap<quint16, QByteArray> &file,
                          const QSet<quint16> &ignored)
{
    QStringList out;
    for (auto it = file.cbegin(); it != file.cend(); ++it) {
        if (!ignored.contains(it.key()) && unit.value(it.key()) != it.value())
            out << QStringLiteral("%1: unit %2 file %3")
                       .arg(it.key())
                       .arg(QString::fromLatin1(unit.value(it.key()).toHex()))
                       .arg(QString::fromLatin1(it.value().toHex()));
    }
    return out.join('\n').toStdString();
}

class EverySettingRoadTest : public RestToolTest, public ::testing::WithParamInterface<int>
{
protected:
    EverySettingRoadTest() { timerScale = 0.25; }

    bool start(int version)
    {
        this->version = version;
        mac = QStringLiteral("02:AB:00:00:03:%1").arg(0x50 + version, 2, 16, QLatin1Char('0')).toUpper();
        unit = startUnitAs(0x50 + version, mac, version);
        if (!unit || !unit->command("reboottime 300"))
            return false;
        app = startTool();
        rest = std::make_unique<restroad::Rest>(httpPort);
        edit = app->session->stateMachine->findChild<KL_EditSettings *>("KL_EditSettings");
        folder = SettingsFiles::folder(app->session->applDataDir);
        return edit != nullptr;
    }

    // Chosen as the web application chooses it, until its editing session has read its settings.
    bool logIn() { return rest->logIn(mac); }

    Shown shown()
    {
        Shown all;
        for (const Document &d : documents())
            all.push_back(rest->getObject(d.get));
        return all;
    }

    // Every member of every document changed for the round; each PUT answered 200 and each
    // document read back as it was put.
    void changeEverything(int round)
    {
        const std::vector<Document> all = documents();
        for (const Document &d : all) {
            SCOPED_TRACE(d.get.toStdString());
            const QJsonObject before = rest->getObject(d.get);
            ASSERT_FALSE(before.isEmpty());
            Change change{round, {}};
            if (d.names.contains("chNr")) {
                const QByteArray kinds = "/text/ioTypes?ch=" + QByteArray::number(d.names.value("chNr").toInt());
                for (const QString &kind : rest->getObject(kinds).keys())
                    change.kinds << kind.toInt();
            }
            QJsonObject body = changedObject(before, change);
            for (auto it = d.names.begin(); it != d.names.end(); ++it)
                body.insert(it.key(), it.value());
            const tarntest::HttpAnswer answer = rest->put(d.put, QJsonDocument(body).toJson(QJsonDocument::Compact));
            ASSERT_EQ(answer.status, 200) << QJsonDocument(body).toJson().toStdString();
            QStringList out;
            QJsonObject expected = body;
            for (auto it = d.names.begin(); it != d.names.end(); ++it)
                if (!before.contains(it.key()))
                    expected.remove(it.key());
            differences("", expected, rest->getObject(d.get), out);
            EXPECT_TRUE(out.isEmpty()) << "put, then read back:\n" << out.join('\n').toStdString();
        }
    }

    bool exportAs(const QByteArray &name)
    {
        return rest->post("/settings/export", R"({"file":")" + name + R"("})").status == 200;
    }

    tarntest::HttpAnswer importFile(const QByteArray &name)
    {
        return rest->post("/settings/import", R"({"file":")" + name + R"("})");
    }

    // Programs what is staged; true once the unit has taken it and restarted, and Tarn
    // says the programming succeeded.
    bool programAndRestart()
    {
        return restroad::programAndRestart(*rest, *unit, version, *edit)
            && rest->getObject("/program/result").value("programResult").toBool();
    }

    bool logout()
    {
        unit->clearFrames();
        const quint8 type = version > 2 ? TP_COMMAND : TP_SETTINGS;
        const quint8 command = version > 2 ? quint8(CMD_STOP_CONFIG) : quint8(PUT_SYSTEM);
        return rest->post("/login/logoutUser").status == 200 && unit->waitForFrame(type, command, 5000)
            && QTest::qWaitFor([&] { return !rest->ready(); }, 5000);
    }

    QString path(const QString &name) const { return QDir(folder).filePath(name); }

    int version = 0;
    QString mac;
    QString folder;
    SimUnitProcess *unit = nullptr;
    KL_EditSettings *edit = nullptr;
};

TEST_P(EverySettingRoadTest, EverySettingComesBackWholeThroughExportImportAndProgramming)
{
    ASSERT_TRUE(start(GetParam()));
    ASSERT_TRUE(logIn()) << "stuck in " << activeState(*app->session).toStdString();
    const QMap<quint16, QByteArray> unitBefore = unitDump(*unit);
    const Shown original = shown();

    // Round 1, exported; an export under the same name is refused and leaves the file.
    ASSERT_NO_FATAL_FAILURE(changeEverything(1));
    const Shown first = shown();
    ASSERT_NE(differencesOf(first, original), "");
    ASSERT_TRUE(exportAs("first.kls"));
    const QByteArray exported = readAll(path("first.kls"));
    ASSERT_FALSE(exported.isEmpty());
    EXPECT_EQ(rest->post("/settings/export", R"({"file":"first.kls"})").status, 354) << "the file exists";
    EXPECT_TRUE(readAll(path("first.kls")) == exported);
    ASSERT_TRUE(exportAs("again.kls"));
    // The image also holds the unit's status, which each poll renews between the two: the
    // settings are what must be the same.
    const QMap<quint16, QByteArray> exportedValues = fileValues(path("first.kls"), edit->imageInUse());
    ASSERT_FALSE(exportedValues.isEmpty());
    EXPECT_EQ(keysDiffering(fileValues(path("again.kls"), edit->imageInUse()), exportedValues, {}), "")
        << "a second export of the same settings";

    // Round 2 staged over it; the unit has none of it.
    ASSERT_NO_FATAL_FAILURE(changeEverything(2));
    const Shown second = shown();
    ASSERT_NE(differencesOf(second, first), "");
    EXPECT_EQ(keysDiffering(unitDump(*unit), unitBefore, {}), "") << "staged changes reached the unit";

    // A damaged and a cut copy of the file are refused, and the staged changes stay.
    const int record = recordOffset(path("first.kls"), edit->imageInUse(), keyTextActive);
    ASSERT_GT(record, 0);
    QByteArray damaged = exported;
    damaged[record + 1] = char(damaged.at(record + 1) ^ 1); // the record's check byte
    ASSERT_TRUE(writeFile(path("damaged.kls"), damaged));
    ASSERT_TRUE(writeFile(path("cut.kls"), exported.left(exported.size() / 2)));
    for (const char *name : {"damaged.kls", "cut.kls"}) {
        SCOPED_TRACE(name);
        const tarntest::HttpAnswer refused = importFile(name);
        EXPECT_EQ(refused.status, 400) << refused.body.toStdString();
        EXPECT_EQ(differencesOf(shown(), second), "");
    }

    // The export imported over the staged changes: what it held is shown, but for the
    // importing unit's location name, which stays as the session had it.
    const tarntest::HttpAnswer imported = importFile("first.kls");
    ASSERT_EQ(imported.status, 200) << imported.body.toStdString();
    const Shown afterImport = shown();
    EXPECT_EQ(differencesOf(afterImport, first, {"locationName"}), "");
    EXPECT_EQ(afterImport[0].value("locationName"), second[0].value("locationName"));
    EXPECT_EQ(keysDiffering(unitDump(*unit), unitBefore, {}), "") << "an import reached the unit";

    ASSERT_TRUE(programAndRestart()) << "stuck in " << activeState(*app->session).toStdString();
    const QSet<quint16> marks = {keyLocationName, keyLoginActive, keySettingsChanged, keyAllowEditFixedSettings};
    const QMap<quint16, QByteArray> programmed = unitDump(*unit);
    EXPECT_EQ(keysDiffering(programmed, fileValues(path("first.kls"), edit->imageInUse()), marks), "");
    ASSERT_TRUE(logIn()) << "stuck in " << activeState(*app->session).toStdString();
    EXPECT_EQ(differencesOf(shown(), afterImport), "") << "read back after the restart";

    // Changed again and let go without programming: the unit keeps what it was programmed with.
    ASSERT_NO_FATAL_FAILURE(changeEverything(2));
    ASSERT_TRUE(logout());
    EXPECT_EQ(keysDiffering(unitDump(*unit), programmed, {keyLoginActive}), "") << "staged changes reached the unit";
    ASSERT_TRUE(logIn()) << "stuck in " << activeState(*app->session).toStdString();
    EXPECT_EQ(differencesOf(shown(), afterImport), "") << "read back after the logout";
}

INSTANTIATE_TEST_SUITE_P(SettingsVersions, EverySettingRoadTest, ::testing::Values(1, 2, 3, 4, 5),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return "Version" + std::to_string(info.param);
                         });

} // namespace
