#include "frame/folderway.h"

#include "frame/ownfolder.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QVector>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FolderWay {

namespace {

constexpr int maxLinks = 40; // as many as the system's own look-up follows

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why someone other than the user and root could change a folder (fd, which st describes);
// empty when nobody could, or when that cannot be told (*unknown says why).
QString whyChangeable(int fd, const struct stat &st, QString *unknown)
{
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return QStringLiteral("a folder of another user");
    const OwnFolder::OthersWrite others = OwnFolder::othersMayWrite(fd, st);
    *unknown = others.why;
    if (others.may && others.error == 0)
        return QStringLiteral("a folder that others may write in");
    return QString();
}

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

struct Place
{
    int fd;
    QByteArray real;    // its path with every link resolved
    QString changeable; // the first folder from the root down to it that others could change, or empty
};

struct Name
{
    QByteArray name;
    int step; // its place in the way as named, or -1 for a name that a link holds
};

class Walk
{
public:
    Walk(const QStringList &way, int topStep) : way(way), topStep(topStep) {}
    ~Walk()
    {
        for (const Place &place : qAsConst(places))
            ::close(place.fd);
    }
    Walk(const Walk &) = delete;
    Walk &operator=(const Walk &) = delete;

    Reached run()
    {
        const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (root < 0)
            return broken(QByteArray(), errorText(errno));
        const QString notEntered = enter(root, QByteArray("/"));
        if (!notEntered.isEmpty())
            return broken(QByteArray(), notEntered);
        for (int step = 0; step < way.size(); ++step)
            names.append({QFile::encodeName(way.at(step)), step});
        while (!names.isEmpty()) {
            const Name next = names.takeFirst();
            if (next.step >= 0) {
                shown = QLatin1Char('/') + way.mid(0, next.step + 1).join(QLatin1Char('/'));
                linkNamed.clear();
            }
            const Reached stop = take(next);
            if (!stop.why.isEmpty())
                return stop;
        }
        Reached reached;
        reached.fd = places.takeLast().fd;
        return reached;
    }

private:
    Reached refused(const QString &why, bool unmade = false) const
    {
        Reached stop;
        stop.why = shown + QStringLiteral(": ") + why;
        stop.unmade = unmade;
        return stop;
    }

    // A fault met in what the step's link names, or below a link of an earlier step.
    Reached refusedBehindLink(const QString &fault) const
    {
        if (linkNamed.isEmpty())
            return refused(QStringLiteral("a place others could change, below a symbolic link (%1)").arg(fault));
        return refused(QStringLiteral("a symbolic link to %1, which others could change (%2)").arg(linkNamed, fault));
    }

    Reached refusedAt(const QByteArray &real, const QString &why) const
    {
        const QString fault = QFile::decodeName(real) + QStringLiteral(": ") + why;
        if (linkNamed.isEmpty())
            return refused(why);
        return refused(QStringLiteral("a symbolic link to %1 (%2)").arg(linkNamed, fault));
    }

    // An error of the system at real (or where the step stands, when empty), which says why.
    Reached broken(const QByteArray &real, const QString &why) const
    {
        Reached stop = real.isEmpty() ? refused(why) : refusedAt(real, why);
        stop.unchecked = true;
        return stop;
    }

    // Takes fd as the next place of the walk; why it cannot be told whether others could
    // change it (fd is closed then), or empty.
    QString enter(int fd, const QByteArray &real)
    {
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            const QString failed = errorText(errno);
            ::close(fd);
            return failed;
        }
        QString unknown;
        const QString why = whyChangeable(fd, st, &unknown);
        if (!unknown.isEmpty()) {
            ::close(fd);
            return unknown;
        }
        QString changeable = places.isEmpty() ? QString() : places.last().changeable;
        if (changeable.isEmpty() && !why.isEmpty())
            changeable = QFile::decodeName(real) + QStringLiteral(": ") + why;
        places.append({fd, real, changeable});
        return QString();
    }

    Reached take(const Name &next)
    {
        if (next.name.isEmpty() || next.name == ".")
            return Reached();
        if (next.name == "..") {
            if (places.size() > 1)
                ::close(places.takeLast().fd);
            const QString changeable = places.last().changeable;
            return linked && !changeable.isEmpty() ? refusedBehindLink(changeable) : Reached();
        }
        const Place &in = places.last();
        const QByteArray real = joined(in.real, next.name);
        int fd = ::openat(in.fd, next.name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && next.step >= 0) {
            // The umask can take bits away, never add any.
            if (::mkdirat(in.fd, next.name.constData(), 0700) != 0 && errno != EEXIST)
                return refused(errorText(errno), true);
            fd = ::openat(in.fd, next.name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0) {
            const int error = errno;
            if (error == ENOENT && !linkNamed.isEmpty())
                return refused(QStringLiteral("a symbolic link to nothing (%1: %2)")
                                   .arg(QFile::decodeName(real), errorText(error)));
            return broken(real, errorText(error));
        }
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            const int error = errno;
            ::close(fd);
            return broken(real, errorText(error));
        }
        if (S_ISLNK(st.st_mode)) {
            const Reached stop = follow(fd, st, real, next.step >= 0);
            ::close(fd);
            return stop;
        }
        if (!S_ISDIR(st.st_mode)) {
            ::close(fd);
            return refusedAt(real, QStringLiteral("no folder"));
        }
        const QString notEntered = enter(fd, real);
        if (!notEntered.isEmpty())
            return broken(real, notEntered);
        if (next.step >= topStep) {
            int error = 0;
            const QString why = OwnFolder::whyForeign(fd, st, &error);
            if (!why.isEmpty()) {
                Reached stop = refused(why);
                stop.unchecked = error != 0;
                return stop;
            }
        } else if (linked && !places.last().changeable.isEmpty()) {
            return refusedBehindLink(places.last().changeable);
        }
        return Reached();
    }

    // Only what the user or root could have made is followed: the link is theirs and stands
    // in a folder that nobody else could change, from the root down.
    Reached follow(int fd, const struct stat &st, const QByteArray &real, bool named)
    {
        const QString standsIn = places.last().changeable;
        if (st.st_uid != ::geteuid() && st.st_uid != 0) {
            const QString why = QStringLiteral("a symbolic link of another user");
            return named ? refused(why) : refusedBehindLink(QFile::decodeName(real) + QStringLiteral(": ") + why);
        }
        if (!standsIn.isEmpty()) {
            return named ? refused(QStringLiteral("a symbolic link in a place others could change (%1)").arg(standsIn))
                         : refusedBehindLink(standsIn);
        }
        if (++links > maxLinks)
            return refusedAt(real, errorText(ELOOP));
        char target[PATH_MAX];
        const ssize_t length = ::readlinkat(fd, "", target, sizeof target);
        if (length < 0)
            return broken(real, errorText(errno));
        if (length == 0 || length == ssize_t(sizeof target))
            return refusedAt(real, errorText(length == 0 ? ENOENT : ENAMETOOLONG));
        const QByteArray to(target, int(length));
        if (linkNamed.isEmpty())
            linkNamed = QFile::decodeName(to.startsWith('/') ? to : joined(places.last().real, to));
        linked = true;
        if (to.startsWith('/')) {
            while (places.size() > 1)
                ::close(places.takeLast().fd);
        }
        const QList<QByteArray> parts = to.split('/');
        for (auto part = parts.crbegin(); part != parts.crend(); ++part)
            names.prepend({*part, -1});
        return Reached();
    }

    const QStringList way;
    const int topStep; // the first step of the way that is top or below it
    QVector<Place> places; // from the root down to where the walk is
    QList<Name> names;     // what is still to be walked
    QString shown{QStringLiteral("/")}; // the step of the way being walked, as named
    QString linkNamed;     // what the step's link names, as it says it
    bool linked = false;   // a link was followed
    int links = 0;
};

} // namespace

Reached open(const QString &top, const QString &folder)
{
    const QString last = QDir::cleanPath(QDir(top).absolutePath());
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    if (path != last && !path.startsWith(last == QLatin1String("/") ? last : last + QLatin1Char('/'))) {
        Reached stop;
        stop.why = QStringLiteral("%1: not below %2").arg(path, last);
        return stop;
    }
    const QStringList way = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return Walk(way, last.split(QLatin1Char('/'), Qt::SkipEmptyParts).size() - 1).run();
}

} // namespace FolderWay
