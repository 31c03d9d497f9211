// A home folder or configuration folder that is a symbolic link, as a dotfile manager makes
// it, or one the user's private group may write in, as umask 002 makes it: the settings
// store (Velkor/Tarn.conf below it) is taken when only the user or root could have made the
// way to it, every link and folder passed included (a chain of links too), so a choice is
// kept; a link of another user, or one through or to a folder another user could change, or
// a folder whose group holds someone else (as a member or as an account's primary group),
// or one whose ACL lets another user or group write, is not taken, and the log says why.
// Without /proc the store cannot be reached through the folder checked: no choice is kept,
// and Tarn runs on. Tarn runs as a process of its own in a mount namespace of its own, with
// the folders on a file system there (the test's own folder lies below the temporary
// folder, which everyone may write in). The user is root, whose private group is root's.
#include "tests/app/approadtest.h"
#include "tests/app/restroad.h"
#include "tests/app/settingsfileimage.h"
#include "tests/support/logwait.h"

#include <QProcess>
#include <QTemporaryDir>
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
    // Chains: ~/.config names a link elsewhere, which names ~/dotfiles/config.
    {"chainOfTheUsersOwnLinks",
     "mkdir -m 0700 /mnt/home /mnt/home/dotfiles && cp -a \"$XDG_CONFIG_HOME\" /mnt/home/dotfiles/config && "
     "mkdir -m 0755 /mnt/links && ln -s ../home/dotfiles/config /mnt/links/config && "
     "ln -s /mnt/links/config /mnt/home/.config && export HOME=/mnt/home && unset XDG_CONFIG_HOME",
     "/mnt/home/dotfiles/config/Velkor/Tarn.conf", nullptr},
    {"chainThroughALinkOfAnotherUser",
     "mkdir -m 0700 /mnt/home /mnt/home/dotfiles && cp -a \"$XDG_CONFIG_HOME\" /mnt/home/dotfiles/config && "
     "mkdir -m 0755 /mnt/links && ln -s /mnt/home/dotfiles/config /mnt/links/config && "
     "chown -h 1234:1234 /mnt/links/config && ln -s /mnt/links/config /mnt/home/.config && export HOME=/mnt/home && "
     "unset XDG_CONFIG_HOME",
     "/mnt/home/dotfiles/config/Velkor/Tarn.conf",
     "(/mnt/home/.config: a symbolic link to /mnt/links/config, which others could change (/mnt/links/config: a "
     "symbolic link of another user))"},
    {"chainThroughAFolderOfAnotherUser",
     "mkdir -m 0700 /mnt/home /mnt/home/dotfiles && cp -a \"$XDG_CONFIG_HOME\" /mnt/home/dotfiles/config && "
     "mkdir -m 0755 /mnt/theirs && ln -s /mnt/home/dotfiles/config /mnt/theirs/config && "
     "chown -h 1234:1234 /mnt/theirs/config /mnt/theirs && ln -s /mnt/theirs/config /mnt/home/.config && "
     "export HOME=/mnt/home && unset XDG_CONFIG_HOME",
     "/mnt/home/dotfiles/config/Velkor/Tarn.conf",
     "(/mnt/home/.config: a symbolic link to /mnt/theirs/config, which others could change (/mnt/theirs: a folder "
     "of another user))"},
    // Back out of a folder others may write in: they could put a link in the place of sub.
    {"wayThroughAFolderOthersMayWriteIn",
     "mkdir -m 0700 /mnt/home /mnt/home/dotfiles && cp -a \"$XDG_CONFIG_HOME\" /mnt/home/dotfiles/config && "
     "mkdir -m 0777 /mnt/open && mkdir -m 0755 /mnt/open/sub && "
     "ln -s /mnt/open/sub/../../home/dotfiles/config /mnt/home/.config && export HOME=/mnt/home && "
     "unset XDG_CONFIG_HOME",
     "/mnt/home/dotfiles/config/Velkor/Tarn.conf",
     "(/mnt/home/.config: a symbolic link to /mnt/open/sub/../../home/dotfiles/config, which others could change "
     "(/mnt/open: a folder that others may write in))"},
};

// Folders of mode 0775. Root's group (gid 0, "root") is the user's private group while it
// has no other member; the group file is the namespace's own.
const LinkRow groupRows[] = {
    {"homeAndConfigOfThePrivateGroup",
     "mkdir -m 0775 /mnt/home && cp -a \"$XDG_CONFIG_HOME\" /mnt/home/.config && chmod 0775 /mnt/home/.config && "
     "chgrp 0 /mnt/home /mnt/home/.config && export HOME=/mnt/home && unset XDG_CONFIG_HOME",
     "/mnt/home/.config/Velkor/Tarn.conf", nullptr},
    {"dotfilesOfThePrivateGroup",
     "mkdir -m 0775 /mnt/home /mnt/home/dotfiles && cp -a \"$XDG_CONFIG_HOME\" /mnt/home/dotfiles/config && "
     "chmod 0775 /mnt/home/dotfiles/config && chgrp -R 0 /mnt/home && ln -s dotfiles/config /mnt/home/.config && "
     "export HOME=/mnt/home && unset XDG_CONFIG_HOME",
     "/mnt/home/dotfiles/config/Velkor/Tarn.conf", nullptr},
    {"privateGroupWithAnotherMember",
     "sed 's/^root:[^:]*:0:.*$/root:x:0:nobody/' /etc/group >/mnt/group && mount --bind /mnt/group /etc/group && "
     "mkdir -m 0775 /mnt/home && cp -a \"$XDG_CONFIG_HOME\" /mnt/home/.config && chgrp 0 /mnt/home && "
     "export HOME=/mnt/home && unset XDG_CONFIG_HOME",
     "/mnt/home/.config/Velkor/Tarn.conf", "(/mnt/home: a folder that others may write in)"},
    {"privateGroupAsAnotherAccountsPrimaryGroup",
     "cp /etc/passwd /mnt/passwd && echo 'theirs:x:1234:0::/nonexistent:/usr/sbin/nologin' >>/mnt/passwd && "
     "mount --bind /mnt/passwd /etc/passwd && mkdir -m 0775 /mnt/home && cp -a \"$XDG_CONFIG_HOME\" /mnt/home/.config && "
     "chgrp 0 /mnt/home && export HOME=/mnt/home && unset XDG_CONFIG_HOME",
     "/mnt/home/.config/Velkor/Tarn.conf", "(/mnt/home: a folder that others may write in)"},
    {"groupOfAnotherUser",
     "mkdir -m 0700 /mnt/home && cp -a \"$XDG_CONFIG_HOME\" /mnt/home/.config && chmod 0775 /mnt/home/.config && "
     "chgrp 1234 /mnt/home/.config && export HOME=/mnt/home && unset XDG_CONFIG_HOME",
     "/mnt/home/.config/Velkor/Tarn.conf", "(/mnt/home/.config: a folder that others may write in)"},
};

// Folders whose access ACL names another user or group (setfacl): the mode then shows the
// ACL's mask in its group bits, 0775 with the user's private group as the owning group.
const LinkRow aclRows[] = {
    {"configAnotherUserMayWriteInByItsAcl",
     "mkdir -m 0700 /mnt/home && cp -a \"$XDG_CONFIG_HOME\" /mnt/home/.config && chmod 0755 /mnt/home/.config && "
     "setfacl -m u:1234:rwx /mnt/home/.config && export HOME=/mnt/home && unset XDG_CONFIG_HOME",
     "/mnt/home/.config/Velkor/Tarn.conf", "(/mnt/home/.config: a folder that others may write in)"},
    {"homeAnotherGroupMayWriteInByItsAcl",
     "mkdir -m 0755 /mnt/home && cp -a \"$XDG_CONFIG_HOME\" /mnt/home/.config && setfacl -m g:1234:rwx /mnt/home && "
     "export HOME=/mnt/home && unset XDG_CONFIG_HOME",
     "/mnt/home/.config/Velkor/Tarn.conf", "(/mnt/home: a folder that others may write in)"},
    // Read through the folder opened again, as /proc cannot show it.
    {"configAnotherUserMayWriteInByItsAclWithoutProc",
     "mount -t tmpfs -o size=64k noproc /proc && mkdir -m 0700 /mnt/home && cp -a \"$XDG_CONFIG_HOME\" /mnt/home/.config && "
     "setfacl -m u:1234:rwx /mnt/home/.config && export HOME=/mnt/home && unset XDG_CONFIG_HOME",
     "/mnt/home/.config/Velkor/Tarn.conf", "(/mnt/home/.config: a folder that others may write in)"},
    {"aclWhoseMaskLetsNoOtherWrite",
     "mkdir -m 0700 /mnt/home && cp -a \"$XDG_CONFIG_HOME\" /mnt/home/.config && "
     "setfacl -m u:1234:rwx,g:1234:rwx,m::rx /mnt/home/.config && export HOME=/mnt/home && unset XDG_CONFIG_HOME",
     "/mnt/home/.config/Velkor/Tarn.conf", nullptr},
    {"aclOfThePrivateGroupAlone",
     "mkdir -m 0700 /mnt/home && cp -a \"$XDG_CONFIG_HOME\" /mnt/home/.config && "
     "setfacl -m u:0:rwx,g::rwx,g:0:rwx /mnt/home/.config && export HOME=/mnt/home && unset XDG_CONFIG_HOME",
     "/mnt/home/.config/Velkor/Tarn.conf", nullptr},
};

void PrintTo(const LinkRow &row, std::ostream *os)
{
    *os << row.name;
}

// Why a folder on a file system of Tarn's mount namespace takes no ACL here (setfacl is
// missing, or the kernel or tmpfs keeps none), empty when it takes one.
QString aclsUnavailable()
{
    QTemporaryDir probe;
    const int code = QProcess::execute(
        QStringLiteral("unshare"),
        {"--mount", "--propagation", "private", "--", "sh", "-c",
         "mount -t tmpfs -o size=64k tarnprobe \"$0\" && mkdir \"$0/acl\" && setfacl -m u:1234:rwx \"$0/acl\"",
         probe.path()});
    if (code == 127)
        return QStringLiteral("setfacl is not installed (Debian package acl)");
    return code == 0 ? QString() : QStringLiteral("no ACL on tmpfs here (setfacl gave %1)").arg(code);
}

class MountedStoreTest : public TarnProcessTest
{
protected:
    void SetUp() override
    {
        TarnProcessTest::SetUp();
        const QString why = privateMountsUnavailable();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }

    // Starts Tarn once the shell commands ran in its mount namespace; what its log holds once
    // its REST interface answers and its log holds `awaited` too.
    QByteArray startAndAwait(const QString &mounts, const QByteArray &awaited)
    {
        startWithMounts(QString(prologue) + mounts, {"-noui", "-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
        EXPECT_TRUE(tarn.waitForStarted(10000)) << tarn.errorString().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return rest.get("/location/ready").status != 0; }, 20000))
            << "Tarn does not answer";
        return tarntest::fileOnceItHolds(home + "/data/Velkor/Tarn/Tarn_log.txt",
                                         {"============= START Tarn", awaited}, 10000);
    }

    restroad::Rest rest{httpPort};
};

class SettingsStoreLinkRoadTest : public MountedStoreTest, public ::testing::WithParamInterface<LinkRow>
{
protected:
    void SetUp() override
    {
        MountedStoreTest::SetUp();
        if (IsSkipped() || !QByteArray(GetParam().mounts).contains("setfacl"))
            return;
        const QString why = aclsUnavailable();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }
};

TEST_P(SettingsStoreLinkRoadTest, AChoiceIsKeptOnlyWhereNoOtherUserCouldChangeTheWay)
{
    const LinkRow &row = GetParam();
    const QByteArray started = startAndAwait(row.mounts, "============= START Tarn");
    if (HasFailure())
        return;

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
INSTANTIATE_TEST_SUITE_P(Groups, SettingsStoreLinkRoadTest, ::testing::ValuesIn(groupRows),
                         [](const auto &info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Acls, SettingsStoreLinkRoadTest, ::testing::ValuesIn(aclRows),
                         [](const auto &info) { return std::string(info.param.name); });

// A minimal container or chroot: the store is not taken, as any store that cannot be
// reached through the folder checked, and Tarn runs on past its web view's set-up, which
// learns the main thread's stack without /proc too.
TEST_F(MountedStoreTest, WithoutProcNoChoiceIsKeptAndTarnRunsOn)
{
    // The web view asks Tarn's HTTP server for its page once it is set up.
    const QByteArray webViewAsked = "meth GET url= / path= /";
    const QByteArray started = startAndAwait("mount -t tmpfs -o size=64k noproc /proc", webViewAsked);
    if (HasFailure())
        return;
    EXPECT_TRUE(started.contains("(no /proc)): this run uses the defaults and keeps no choice"))
        << started.right(2000).toStdString();
    ASSERT_TRUE(started.contains(webViewAsked)) << started.right(2000).toStdString();

    EXPECT_EQ(rest.post("/setLanguage?_txt_id_lng_nl").status, 453) << "a choice that was not kept was confirmed";
    EXPECT_EQ(tarn.state(), QProcess::Running) << "exit code " << tarn.exitCode();
}

} // namespace
