// A production run with a production parameter file that cannot be used, on a machine
// without a display (offscreen, "-noui"): the warning box waits for a person nobody is,
// so why the file was refused is said on the terminal and in the log at once. Tarn runs
// as a process of its own, so that its terminal can be read.
#include "tests/app/approadtest.h"
#include "tests/app/settingsfileimage.h"
#include "tests/support/logwait.h"

#include <QTest>

namespace {

struct BadFileRow
{
    const char *name;
    // The good file with this replaced; null: no file at all.
    const char *replaceFrom;
    const char *replaceTo;
    const char *said;
};

void PrintTo(const BadFileRow &row, std::ostream *out)
{
    *out << row.name;
}

class BadProductionFileTest : public TarnProcessTest, public ::testing::WithParamInterface<BadFileRow>
{
};

TEST_P(BadProductionFileTest, IsNamedOnTheTerminalAndInTheLogWhileTheBoxWaits)
{
    const BadFileRow row = GetParam();
    const QString path = home + "/production.ini";
    QString said = QLatin1String(row.said);
    if (row.replaceFrom) {
        ASSERT_TRUE(settingsimage::writeFile(path, QByteArray(approad::productionFile).replace(row.replaceFrom, row.replaceTo)));
    } else {
        said = path + said;
    }
    tarn.setProcessChannelMode(QProcess::SeparateChannels);
    tarn.start(tarnProgram(), {"-noui", "-noswupgr", "-production_ini", path});
    ASSERT_TRUE(tarn.waitForStarted(10000)) << tarn.errorString().toStdString();

    QString terminal;
    const bool told = QTest::qWaitFor(
        [&] {
            terminal += QString::fromLocal8Bit(tarn.readAllStandardError());
            return terminal.contains(said);
        },
        10000);
    EXPECT_TRUE(told) << "terminal:\n" << terminal.toStdString();
    // The terminal is told first: the log's line may be on its way.
    const QString log = QString::fromUtf8(
        tarntest::fileOnceItHolds(home + "/data/Velkor/Tarn/Tarn_log.txt", {said.toUtf8()}, 5000));
    EXPECT_TRUE(log.contains(said)) << "log:\n" << log.right(2000).toStdString();
    // The box stays: the run waits for it, and ends with exit code 1 once it is closed.
    EXPECT_EQ(tarn.state(), QProcess::Running);
    tarn.kill();
    EXPECT_TRUE(tarn.waitForFinished(10000));
}

INSTANTIATE_TEST_SUITE_P(
    Production, BadProductionFileTest,
    ::testing::Values(BadFileRow{"Missing", nullptr, nullptr, " does not exist"},
                      BadFileRow{"LackingAKey", "prod_vlktype=4200\n", "", "holds 7 keys, 8 are needed; missing: prod_vlktype"},
                      BadFileRow{"AKeyTooMany", "prod_special=\n", "prod_special=\nprod_extra=1\n",
                                 "holds 9 keys, 8 are needed; not production keys: prod_extra"},
                      BadFileRow{"AValueThatCannotBeUsed", "prod_vlktype=4200", "prod_vlktype=42x",
                                 "prod_vlktype=42x is not a number"}),
    [](const ::testing::TestParamInfo<BadFileRow> &info) { return std::string(info.param.name); });

} // namespace
