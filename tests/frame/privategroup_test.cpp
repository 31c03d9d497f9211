// A folder that the user's private group may write in (as umask 002 makes it) is the user's
// alone. That no other account has the group as its primary group takes every account, which
// a directory service (LDAP, NIS) may list slowly or never: the accounts are listed once per
// run, never on the thread that asks, and a listing past its bound leaves the folder not
// taken at once, with the reason, until the accounts have come. The user's own primary
// group is the folder's group; the accounts are a test double.
#include "frame/ownfolder.h"
#include "frame/privategroup.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Accounts whose listing takes `takes`, or until it is released; it answers that no other
// account has the group, or fails with `error` the first time.
class SlowAccounts : public PrivateGroup::Accounts
{
public:
    SlowAccounts(std::chrono::milliseconds takes, int error = 0) : takes(takes), firstError(error) {}

    bool anotherHasPrimaryGroup(gid_t, uid_t, int *error) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++listings;
        onAskingThread = onAskingThread || std::this_thread::get_id() == askingThread;
        released.wait_for(lock, takes, [&] { return open; });
        if (listings == 1)
            *error = firstError;
        return false;
    }

    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        released.notify_all();
    }

    int listingCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return listings;
    }

    bool listedOnAskingThread()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return onAskingThread;
    }

private:
    const std::chrono::milliseconds takes;
    const int firstError;
    const std::thread::id askingThread = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    int listings = 0;
    bool onAskingThread = false;
};

// Why the user's primary group is no private one here, apart from the accounts listed.
QString whyNoPrivateGroup(gid_t *gid)
{
    const struct passwd *user = ::getpwuid(::geteuid());
    const struct group *group = user ? ::getgrgid(user->pw_gid) : nullptr;
    if (!group || std::strcmp(group->gr_name, user->pw_name) != 0)
        return QStringLiteral("the user's primary group is not named as the user");
    for (char *const *member = group->gr_mem; *member; ++member) {
        if (std::strcmp(*member, user->pw_name) != 0)
            return QStringLiteral("the user's primary group has another member");
    }
    *gid = user->pw_gid;
    return QString();
}

class PrivateGroupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gid_t gid = 0;
        const QString why = whyNoPrivateGroup(&gid);
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(dir.isValid());
        const QByteArray path = QFile::encodeName(folder());
        ASSERT_EQ(::chown(path.constData(), uid_t(-1), gid), 0);
        ASSERT_EQ(::chmod(path.constData(), 0770), 0);
    }

    void TearDown() override
    {
        if (accounts)
            accounts->release();
        PrivateGroup::useAccounts(nullptr);
    }

    QString folder() const { return dir.path(); }

    void use(std::chrono::milliseconds takes, int waitMs, int error = 0)
    {
        accounts = std::make_shared<SlowAccounts>(takes, error);
        PrivateGroup::useAccounts(accounts, waitMs);
    }

    QTemporaryDir dir;
    std::shared_ptr<SlowAccounts> accounts;
};

TEST_F(PrivateGroupTest, AccountsThatTakeSecondsAreListedOnceOffTheAskingThread)
{
    const std::chrono::milliseconds takes(1500);
    use(takes, PrivateGroup::listWaitMs);

    EXPECT_EQ(OwnFolder::whyForeign(folder()), QString()) << "the first check";
    QElapsedTimer later;
    later.start();
    for (int check = 0; check < 20; ++check)
        EXPECT_EQ(OwnFolder::whyForeign(folder()), QString());
    EXPECT_LT(later.elapsed(), takes.count()) << "a later check waited for the accounts again";
    EXPECT_EQ(accounts->listingCount(), 1);
    EXPECT_FALSE(accounts->listedOnAskingThread());
}

TEST_F(PrivateGroupTest, AccountsNotListedWithinTheBoundLeaveTheFolderNotTakenAtOnceUntilTheyCome)
{
    const int waitMs = 300;
    use(std::chrono::hours(1), waitMs);
    const QString why = QStringLiteral("who may write in it cannot be told (the accounts were not listed within %1 ms)")
                            .arg(waitMs);

    QElapsedTimer first;
    first.start();
    EXPECT_EQ(OwnFolder::whyForeign(folder()), why);
    EXPECT_LT(first.elapsed(), waitMs + 5000) << "the wait was not bounded";
    QElapsedTimer later;
    later.start();
    for (int check = 0; check < 20; ++check)
        EXPECT_EQ(OwnFolder::whyForeign(folder()), why);
    EXPECT_LT(later.elapsed(), waitMs) << "a later check waited for the accounts again";

    accounts->release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return OwnFolder::whyForeign(folder()).isEmpty(); }, 5000))
        << "the accounts came, and the folder is still not taken";
    EXPECT_EQ(accounts->listingCount(), 1);
    EXPECT_FALSE(accounts->listedOnAskingThread());
}

TEST_F(PrivateGroupTest, AListingThatFailedIsListedAgainAtTheNextCheck)
{
    use(std::chrono::milliseconds(0), PrivateGroup::listWaitMs, EIO);

    const int fd = ::open(QFile::encodeName(folder()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat st;
    int error = 0;
    EXPECT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(OwnFolder::whyForeign(fd, st, &error), QStringLiteral("who may write in it cannot be told (%1)")
                                                        .arg(QString::fromLocal8Bit(std::strerror(EIO))));
    ::close(fd);
    EXPECT_EQ(error, EIO) << "an error that may pass";
    EXPECT_EQ(OwnFolder::whyForeign(folder()), QString());
    EXPECT_EQ(accounts->listingCount(), 2);
}

} // namespace
