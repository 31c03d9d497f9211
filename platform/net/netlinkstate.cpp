/*
 * Finds the link state of an interface by reading small sysfs files and mapping their words to
 * NetOperStatus. readOperStatus() first makes sure that the name can form a path and that sysfs
 * means the same interface, then hands the file contents to operStatusFrom(). When one of these
 * steps fails it uses the interface flags instead, so the caller gets a state in every case.
 */
#include "platform/net/netlinkstate.h"

#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// sysfs attributes are a few bytes; one read with a small limit keeps this cheap.
QByteArray readSysfsAttribute(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    char buffer[64];
    ssize_t n;
    do {
        n = ::read(fd, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    // A failed read and an empty file both give an empty result, so callers have one case to test.
    // Trimming removes the newline sysfs puts at the end.
    return n > 0 ? QByteArray(buffer, static_cast<int>(n)).trimmed() : QByteArray();
}

// Interface names come from the kernel, but they still build a path: refuse anything
// that could leave /sys/class/net.
bool isSafeInterfaceName(const QString &name)
{
    return !name.isEmpty() && name.size() < 64 && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

} // namespace

NetOperStatus operStatusFrom(const QByteArray &operstate, const QByteArray &carrier, bool loopback)
{
    const QByteArray state = operstate.trimmed();
    if (state == "up")
        return NetOperStatus::Up;
    if (state == "down")
        return NetOperStatus::Down;
    if (state == "testing")
        return NetOperStatus::Testing;
    if (state == "dormant")
        return NetOperStatus::Dormant;
    if (state == "notpresent")
        return NetOperStatus::NotPresent;
    if (state == "lowerlayerdown")
        return NetOperStatus::LowerLayerDown;
    // Reached for "unknown" and for any word not listed above: "unknown" with carrier "1" gives
    // Up, with "0" Down.
    const QByteArray carrierValue = carrier.trimmed();
    if (carrierValue == "1")
        return NetOperStatus::Up;
    if (carrierValue == "0")
        return NetOperStatus::Down;
    return loopback ? NetOperStatus::Up : NetOperStatus::Unknown;
}

NetOperStatus operStatusFromFlags(QNetworkInterface::InterfaceFlags flags)
{
    // Both flags are needed: IsUp alone says that the interface was enabled, not that it is
    // running.
    if ((flags & QNetworkInterface::IsUp) && (flags & QNetworkInterface::IsRunning))
        return NetOperStatus::Up;
    return NetOperStatus::Down;
}

NetOperStatus readOperStatus(const QNetworkInterface &intf)
{
    const QString name = intf.name();
    if (!isSafeInterfaceName(name))
        return operStatusFromFlags(intf.flags());
    const QByteArray dir = "/sys/class/net/" + name.toLocal8Bit() + '/';
    bool indexOk = false;
    const int index = readSysfsAttribute(dir + "ifindex").toInt(&indexOk);
    // A missing file fails the number conversion and ends here too. A differing index means that
    // the name belongs to another interface in the sysfs we see.
    if (!indexOk || index != intf.index())
        return operStatusFromFlags(intf.flags());
    const QByteArray operstate = readSysfsAttribute(dir + "operstate");
    if (operstate.isEmpty())
        return operStatusFromFlags(intf.flags());
    const bool loopback = intf.flags() & QNetworkInterface::IsLoopBack;
    // The carrier may be unreadable; it then arrives empty, and the loopback flag decides if
    // operstate does not.
    return operStatusFrom(operstate, readSysfsAttribute(dir + "carrier"), loopback);
}
