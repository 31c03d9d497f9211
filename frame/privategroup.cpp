#include "frame/privategroup.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace PrivateGroup {

namespace {

using Clock = std::chrono::steady_clock;

// Looks an entry up in the user or group database (the *_r calls), growing the buffer it is
// read into within a bound; null when there is none, or when it cannot be read (*error).
template <typename Entry, typename Key>
Entry *lookUp(int (*lookup)(Key, Entry *, char *, size_t, Entry **), Key key, Entry *entry, std::vector<char> *buffer,
              int *error)
{
    Entry *found = nullptr;
    for (buffer->resize(1024); buffer->size() <= 1024 * 1024; buffer->resize(buffer->size() * 2)) {
        const int failed = lookup(key, entry, buffer->data(), buffer->size(), &found);
        if (failed == ERANGE)
            continue;
        // ENOENT and ESRCH: some databases say "no such entry" so.
        if (failed != 0 && failed != ENOENT && failed != ESRCH)
            *error = failed;
        return failed == 0 ? found : nullptr;
    }
    *error = ERANGE;
    return nullptr;
}

// The system's user database: no group entry shows whose primary group a group is, so
// every account is read.
class SystemAccounts : public Accounts
{
public:
    bool anotherHasPrimaryGroup(gid_t gid, uid_t uid, int *error) override
    {
        std::vector<char> buffer(1024);
        struct passwd entry;
        struct passwd *found = nullptr;
        bool another = false;
        ::setpwent();
        while (!another) {
            const int failed = ::getpwent_r(&entry, buffer.data(), buffer.size(), &found);
            if (failed == ERANGE && buffer.size() < 1024 * 1024) {
                buffer.resize(buffer.size() * 2);
                continue;
            }
            if (failed != 0 || !found) {
                if (failed != 0 && failed != ENOENT)
                    *error = failed;
                break;
            }
            another = found->pw_gid == gid && found->pw_uid != uid;
        }
        ::endpwent();
        return another;
    }
};

// One listing of the accounts, shared with the thread that reads them, which may outlive
// every wait for it (a service that never answers).
struct Listing
{
    gid_t gid = 0;
    std::chrono::milliseconds wait{0};
    Clock::time_point deadline;

    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool another = false;
    int error = 0;
};

struct Run
{
    std::mutex mutex;
    std::shared_ptr<Accounts> accounts = std::make_shared<SystemAccounts>();
    std::chrono::milliseconds wait{listWaitMs};
    std::shared_ptr<Listing> listing;
};

Run &run()
{
    static Run state;
    return state;
}

// The run's listing for gid, started at the first call, and again after one that ended in an
// error, which may pass. Null when no thread can be started for it (*error).
std::shared_ptr<Listing> listingFor(gid_t gid, uid_t uid, int *error)
{
    Run &state = run();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.listing) {
        std::lock_guard<std::mutex> ended(state.listing->mutex);
        if (state.listing->gid != gid || (state.listing->done && state.listing->error != 0))
            state.listing.reset();
    }
    if (state.listing)
        return state.listing;
    auto listing = std::make_shared<Listing>();
    listing->gid = gid;
    listing->wait = state.wait;
    listing->deadline = Clock::now() + state.wait;
    try {
        std::thread([listing, accounts = state.accounts, gid, uid] {
            int failed = 0;
            const bool another = accounts->anotherHasPrimaryGroup(gid, uid, &failed);
            std::lock_guard<std::mutex> lock(listing->mutex);
            listing->another = another;
            listing->error = failed;
            listing->done = true;
            listing->ended.notify_all();
        }).detach();
    } catch (const std::system_error &failed) {
        *error = failed.code().value() != 0 ? failed.code().value() : EAGAIN;
        return nullptr;
    }
    state.listing = listing;
    return listing;
}

// Whether an account besides uid has gid as its primary group, as the run's listing says;
// verdict->error when it cannot say, or not by the end of the wait.
bool anotherHas(gid_t gid, uid_t uid, Verdict *verdict)
{
    const std::shared_ptr<Listing> listing = listingFor(gid, uid, &verdict->error);
    if (!listing)
        return true;
    std::unique_lock<std::mutex> lock(listing->mutex);
    if (!listing->ended.wait_until(lock, listing->deadline, [&] { return listing->done; })) {
        verdict->error = ETIMEDOUT;
        verdict->why = QStringLiteral("the accounts were not listed within %1 ms").arg(listing->wait.count());
        return true;
    }
    verdict->error = listing->error;
    return listing->another;
}

} // namespace

Verdict of(gid_t gid)
{
    Verdict verdict;
    struct passwd userEntry;
    std::vector<char> userBuffer;
    const struct passwd *user = lookUp(::getpwuid_r, ::geteuid(), &userEntry, &userBuffer, &verdict.error);
    struct group groupEntry;
    std::vector<char> groupBuffer;
    const struct group *group =
        user && user->pw_gid == gid ? lookUp(::getgrgid_r, gid, &groupEntry, &groupBuffer, &verdict.error) : nullptr;
    bool alone = group && std::strcmp(group->gr_name, user->pw_name) == 0;
    for (char *const *member = alone ? group->gr_mem : nullptr; member && *member; ++member)
        alone = alone && std::strcmp(*member, user->pw_name) == 0;
    verdict.isPrivate = alone && !anotherHas(gid, user->pw_uid, &verdict) && verdict.error == 0;
    if (verdict.error != 0 && verdict.why.isEmpty())
        verdict.why = QString::fromLocal8Bit(std::strerror(verdict.error));
    return verdict;
}

void useAccounts(std::shared_ptr<Accounts> accounts, int waitMs)
{
    Run &state = run();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.accounts = accounts ? std::move(accounts) : std::make_shared<SystemAccounts>();
    state.wait = std::chrono::milliseconds(waitMs);
    state.listing.reset();
}

} // namespace PrivateGroup
