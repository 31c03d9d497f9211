// The README's "Try it with the simulated unit", line by line: the simulated unit started
// with the options the README gives, Tarn with its options and broadcast address, then a
// script on the REST interface that programs the unit and chooses it again. The lines are
// read from the README itself, so the test follows what a newcomer copies.
#include "app/tarnapp.h"
#include "frame/tarnconfig.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "tests/app/restroad.h"
#include "tests/support/simunitprocess.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

namespace {

using restroad::Rest;
using restroad::selectTarget;

// The command lines of the README's section, as a newcomer types them.
struct TryItLines
{
    QStringList unitOptions;   // after build/bin/simunit
    QString broadcastAddress;  // TARN_BROADCAST_ADDRESS=
    QStringList tarnOptions;   // after scripts/run.sh
};

TryItLines readTryItLines()
{
    TryItLines lines;
    QFile readme(QStringLiteral(TARN_README_PATH));
    if (!readme.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    const QString text = QString::fromUtf8(readme.readAll());
    const int start = text.indexOf(QStringLiteral("\n## Try it with the simulated unit\n"));
    const int end = text.indexOf(QStringLiteral("\n## "), start + 1);
    if (start < 0)
        return lines;
    const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString &line : text.mid(start, end - start).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QStringLiteral("    ")))
            continue; // only the lines to type
        QStringList words = line.trimmed().split(blanks);
        if (words.value(0) == QLatin1String("build/bin/simunit")) {
            lines.unitOptions = words.mid(1);
        } else if (words.contains(QStringLiteral("scripts/run.sh"))) {
            const QString variable = QStringLiteral("TARN_BROADCAST_ADDRESS=");
            if (words.value(0).startsWith(variable))
                lines.broadcastAddress = words.value(0).mid(variable.size());
            lines.tarnOptions = words.mid(words.indexOf(QStringLiteral("scripts/run.sh")) + 1);
        }
    }
    return lines;
}

class TryItRoadTest : public RestAppTest
{
protected:
    TryItRoadTest() { timerScale = 0.25; }
};

TEST_F(TryItRoadTest, TheReadmesUnitIsChosenAgainAfterAProgramming)
{
    const TryItLines lines = readTryItLines();
    ASSERT_FALSE(lines.unitOptions.isEmpty()) << "no simunit line in " TARN_README_PATH;
    ASSERT_FALSE(lines.broadcastAddress.isEmpty());
    const int macAt = lines.tarnOptions.indexOf(QStringLiteral("-mac_to_select"));
    ASSERT_GE(macAt, 0) << lines.tarnOptions.join(' ').toStdString();
    const QString mac = lines.tarnOptions.value(macAt + 1);

    // The README's unit, with exactly its options; Tarn finds it on the port it sends to by
    // default, which the tool tests take one at a time.
    units.push_back(std::make_unique<SimUnitProcess>());
    SimUnitProcess &unit = *units.back();
    ASSERT_TRUE(unit.start(lines.unitOptions)) << unit.lastError().toStdString();
    TarnConfig::setBroadcastAddress(lines.broadcastAddress);
    const auto app = std::make_unique<TarnApp>(QStringList{"Tarn"} + lines.tarnOptions);
    app->session->applDataDir = QDir(work.path()).filePath("appdata");
    Rest rest(httpPort);

    // Tarn selects the unit by its MAC and logs in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest.ready(); }, 30000));

    // A script changes the MQTT port and programs it. (A change of the system group would
    // clear the login flag it stores with it: the unit would be free without a restart.)
    QJsonObject server = rest.getObject("/settings/server");
    ASSERT_TRUE(server.contains("mqttport")) << QJsonDocument(server).toJson().toStdString();
    const int mqttPort = server.value("mqttport").toInt() == 1884 ? 1885 : 1884;
    server.insert("mqttport", mqttPort);
    EXPECT_EQ(rest.put("/settings/server", QJsonDocument(server).toJson(QJsonDocument::Compact)).status, 200);
    EXPECT_EQ(rest.post("/program/settings").status, 200);
    ASSERT_TRUE(unit.waitForFrame(TP_COMMAND, CMD_STOP_SETTINGS, 10000));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return rest.getObject("/program/result").value("programResult").toBool(); }, 5000));

    // The session ends; the unit, found again and chosen, is logged in to again. Tarn may
    // be choosing it by its MAC already: 412 (362) means "send it again".
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rest.ready(); }, restroad::sessionEndAfterProgrammingMs()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest.listed(mac) || (rest.post("/searchLocations"), false); }, 30000));
    int status = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (status = rest.post(selectTarget(mac)).status) != 362; }, 20000));
    EXPECT_EQ(status, 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rest.ready(); }, 20000))
        << "/location/ready " << rest.get("/location/ready").status;
    EXPECT_EQ(rest.getObject("/settings/server").value("mqttport").toInt(), mqttPort);
}

} // namespace
