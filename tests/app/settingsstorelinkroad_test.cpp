// A home folder or configuration folder that is a symbolic link, as a dotfile manager makes
// it: the settings store (Velkor/Tarn.conf below it) is taken when only the user or root
// could have made the link and what it names is theirs alone from the root down, so a
// choice is kept; a link of another user, or one to a folder another user could change, is
// not taken, and the log says why. Tarn runs as a process of its own in a mount namespace
// of its own, with the folders on a file system there (the test's own folder lies below
// the temporary folder, which everyone may write in).
#include "tests/app/approadtest.h"
#include "tests/app/restroad.h"
#include "tests/app/settingsfileimage.h"
#include "tests/support/logwait.h"

#include <QTest>

#include <ostream>

namespace {

using settingsimage::readAll;
constexpr quint16 httpPort = 8888; // fixed for Tarn run as a process

// Every row starts from a file system of its own at /mnt, with a copy of the test's store.
const char prologue[] = "mount -t tmpfs -o mode=0755,size=1m tarnlinks /mnt && ";

struct LinkRow
{
    const char *name;
    const char *mounts; // makes the folders and exports HOME (and XDG_CONFIG_HOME when kept)
    const char *store;  // where the store is then, as a real path
    const char *said;   // what the log says of a store not taken, or null when it is taken
};

const LinkRow rows[] = {
    {"linkedHome",
     "mkdir -m 0700 /mnt/realhome && cp -a \"$XDG_CONFIG_HOME\" /mnt/realhome/config && "
     "ln -s /mnt/realhome /mnt/home && export HOME=/mnt/home XDG_CONFIG_HOME=/mnt/home/config",
     "/mnt/realhome/config/Velkor/Tarn.conf", nullptr},
    {"linkedDotConfig",
     "mkdir -m 0700 /mnt/home /mnt/home/dotfiles && cp -a \"$XDG_CONFIG_HOME\" /mnt/home/dotfiles/config && "
     "ln -s dotfiles/config /mnt/home/.config && export HOME=/mnt/home && unset XDG_CONFIG_HOME",
     "/mnt/home/dotfiles/config/Velkor/Tarn.conf", nullptr},
    {"linkToAFolderOthersMayWriteIn",
     "mkdir -m 0700 /mnt/home && mkdir -m 0777 /mnt/open && cp -a \"$XDG_CONFIG_HOME\" /mnt/open/config && "
     "ln -s /mnt/open/config /mnt/home/.config && export HOME=/mnt/home && unset XDG_CONFIG_HOME",
     "/mnt/open/config/Velkor/Tarn.conf",
     "(/mnt/home/.config: a symbolic link to /mnt/open/config, which others could change (/mnt/open: a folder "
     "that others may write in))"},
    {"linkToAFolderOfAnotherUser",
     "mkdir -m 0700 /mnt/home && mkdir -m 0755 /mnt/theirs && cp -a \"$XDG_CONFIG_HOME\" /mnt/theirs/config && "
     "chown 1234:1234 /mnt/theirs && ln -s /mnt/theirs/config /mnt/home/.config && export HOME=/mnt/home && "
     "unset XDG_CONFIG_HOME",
     "/mnt/theirs/config/Velkor/Tarn.conf",
     "(/mnt/home/.config: a symbolic link to /mnt/theirs/config, which others could change (/mnt/theirs: a "
     "folder of another user))"},
    {"linkOfAnotherUser",
     "mkdir -m 0700 /mnt/home /mnt/home/dotfiles && cp -a \"$XDG_CONFIG_HOME\" /mnt/home/dotfiles/config && "
     "ln -s dotfiles/config /mnt/home/.config && chown -h 1234:1234 /mnt/home/.config && export HOME=/mnt/home && "
     "unset XDG_CONFIG_HOME",
     "/mnt/home/dotfiles/config/Velkor/Tarn.conf", "(/mnt/home/.config: a symbolic link of another user)"},
};

void PrintTo(const LinkRow &row, std::ostream *os)
{
    *os << row.name;
}

class SettingsStoreLinkRoadTest : public TarnProcessTest, public ::testing::WithParamInterface<LinkRow>
{
protected:
    void SetUp() override
    {
        TarnProcessTest::SetUp();
        const QString why = privateMountsUnavailable();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }

    restroad::Rest rest{httpPort};
};

TEST_P(SettingsStoreLinkRoadTest, AChoiceIsKeptOnlyWhereNoOtherUserCouldChangeTheWay)
{
    const LinkRow &row = GetParam();
    startWithMounts(QString(prologue) + row.mounts, {"-noui", "-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
    ASSERT_TRUE(tarn.waitForStarted(10000)) << tarn.errorString().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest.get("/location/ready").status != 0; }, 20000))
        << "Tarn does not answer";
    const QString log = home + "/data/Velkor/Tarn/Tarn_log.txt";
    const QByteArray started = tarntest::fileOnceItHolds(log, {"============= START Tarn"}, 10000);

    const int status = rest.post("/setLanguage?_txt_id_lng_nl").status;
    const QByteArray store = readAll(seenByTarn(row.store));
    if (row.said) {
        EXPECT_EQ(status, 453) << "a choice that was not kept was confirmed";
        EXPECT_TRUE(started.contains(QByteArray("is not taken ") + row.said)) << started.right(2000).toStdString();
        EXPECT_FALSE(store.contains("=nl")) << store.toStdString();
    } else {
        EXPECT_EQ(status, 200) << started.right(2000).toStdString();
        EXPECT_FALSE(started.contains("is not taken")) << started.right(2000).toStdString();
        EXPECT_TRUE(store.contains("=nl")) << store.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Links, SettingsStoreLinkRoadTest, ::testing::ValuesIn(rows),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
