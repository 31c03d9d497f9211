#pragma once
// Whether a group is the user's private one: the user's primary group, named as the user, with
// no other member and no other account whose primary group it is (umask 002 gives every folder
// such a group). The last takes every account, which a directory service (LDAP, NIS) may list
// slowly or never: they are listed once per run, on a thread of their own, and waited for
// within a bound in all, so that no later check waits on the service again.
#include <QString>

#include <memory>
#include <sys/types.h>

namespace PrivateGroup {

// Where the accounts are listed from; a test puts in one that takes its time.
class Accounts
{
public:
    virtual ~Accounts() = default;
    // Whether an account besides uid has gid as its primary group; *error (errno) when the
    // accounts cannot be read.
    virtual bool anotherHasPrimaryGroup(gid_t gid, uid_t uid, int *error) = 0;
};

// How long a run waits for the accounts, counted once from their listing's start.
constexpr int listWaitMs = 5000;

struct Verdict
{
    bool isPrivate = false;
    int error = 0; // it could not be told (errno, ETIMEDOUT for accounts not listed in time), which may pass
    QString why;   // why not, when error is set
};

// Whether gid is the user's private group. The accounts are listed at the first call that
// needs them, and waited for until listWaitMs after that; a later call takes what the listing
// said, or that it has not said yet, without waiting. A listing that failed is started again.
Verdict of(gid_t gid);

// The accounts listed from now on (null: the system's), and the wait for them; what was
// listed before is forgotten.
void useAccounts(std::shared_ptr<Accounts> accounts, int waitMs = listWaitMs);

} // namespace PrivateGroup
