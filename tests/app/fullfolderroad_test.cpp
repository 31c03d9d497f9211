// Folders Tarn writes in that are read-only or full, as a user meets them: a language
// chosen while Tarn.conf cannot be written is not confirmed (it applies for the run, and the
// log says why). Tarn runs as a process of its own in a mount namespace of its own.
#include "tests/app/approadtest.h"
#include "tests/app/restroad.h"
#include "tests/app/settingsfileimage.h"

#include <QTest>

namespace {

using settingsimage::readAll;
constexpr quint16 httpPort = 8888; // fixed for Tarn run as a process

class FullFolderRoadTest : public TarnProcessTest
{
protected:
    void SetUp() override
    {
        TarnProcessTest::SetUp();
        const QString why = privateMountsUnavailable();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }

    bool startedAndAnswering(const QString &mounts)
    {
        startWithMounts(mounts, {"-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
        return tarn.waitForStarted(10000)
            && QTest::qWaitFor([&] { return rest.get("/location/ready").status == 200; }, 20000);
    }

    QByteArray log() const { return readAll(home + "/data/Velkor/Tarn/Tarn_log.txt"); }

    bool stop()
    {
        tarn.terminate();
        return tarn.waitForFinished(15000);
    }

    restroad::Rest rest{httpPort};
};

TEST_F(FullFolderRoadTest, ALanguageThatCannotBeKeptIsNotConfirmedButAppliesForTheRun)
{
    const QString conf = home + "/config/Velkor/Tarn.conf";
    const QByteArray before = readAll(conf);
    ASSERT_FALSE(before.isEmpty());
    ASSERT_TRUE(startedAndAnswering(R"(mount --bind "$XDG_CONFIG_HOME/Velkor" "$XDG_CONFIG_HOME/Velkor" && )"
                                    R"(mount -o remount,bind,ro "$XDG_CONFIG_HOME/Velkor")"))
        << "the REST interface does not answer";

    const QByteArray shown = rest.get("/text/currentLanguage").body;
    // 503 goes out as 453.
    EXPECT_EQ(rest.post("/setLanguage?_txt_id_lng_nl").status, 453) << "a choice that was not kept was confirmed";
    EXPECT_NE(rest.get("/text/currentLanguage").body, shown) << "the language does not apply for the run";
    EXPECT_TRUE(QTest::qWaitFor([&] { return log().contains("Read-only file system"); }, 5000))
        << "the log does not say why:\n" << log().right(2000).constData();
    ASSERT_TRUE(stop());
    EXPECT_EQ(readAll(conf), before);
}

} // namespace
