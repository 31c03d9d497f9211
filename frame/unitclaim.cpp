#include "frame/unitclaim.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The leading NUL puts the name into the abstract namespace: no file, no folder.
const char claimName[] = "\0Velkor/Tarn/units";

sockaddr_un claimAddress(socklen_t *length)
{
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, claimName, sizeof claimName - 1);
    *length = socklen_t(offsetof(sockaddr_un, sun_path) + sizeof claimName - 1);
    return address;
}

QString userName(uid_t uid)
{
    const passwd *entry = ::getpwuid(uid);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

// The short name the system gives the process, empty when it is not to be read.
QString processName(pid_t pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(comm.read(64)).trimmed();
}

// The process, its name and its user behind the claim, from the credentials of its socket:
// any local program may hold the name, not only a Tarn.
QString describeHolder()
{
    socklen_t length = 0;
    const sockaddr_un address = claimAddress(&length);
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0)
        return QString();
    QString holder;
    ucred credentials;
    socklen_t size = sizeof credentials;
    if (::connect(probe, reinterpret_cast<const sockaddr *>(&address), length) == 0
        && ::getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0)
        holder = QStringLiteral("process %1 (%2) of user %3")
                     .arg(credentials.pid)
                     .arg(processName(credentials.pid), userName(credentials.uid));
    ::close(probe);
    return holder;
}

} // namespace

UnitClaim::UnitClaim(QObject *parent)
    : QObject(parent)
{
    take();
}

bool UnitClaim::take()
{
    if (held())
        return true;
    socklen_t length = 0;
    const sockaddr_un address = claimAddress(&length);
    // Not handed to the programs Tarn starts: the claim ends with Tarn.
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0 && ::listen(fd, 8) == 0) {
        knocks = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(knocks, &QSocketNotifier::activated, this, &UnitClaim::dropKnocks);
        otherHolder.clear();
        return true;
    }
    const int bindError = errno;
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    otherHolder = describeHolder();
    if (otherHolder.isEmpty())
        otherHolder = bindError == EADDRINUSE ? QStringLiteral("another program")
                                              : QString::fromLocal8Bit(std::strerror(bindError));
    return false;
}

UnitClaim::~UnitClaim()
{
    delete knocks;
    if (fd >= 0)
        ::close(fd);
}

void UnitClaim::dropKnocks()
{
    int connection;
    while ((connection = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0)
        ::close(connection);
}
