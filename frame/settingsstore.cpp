#include "frame/settingsstore.h"

#include "frame/folderway.h"
#include "frame/ownfolder.h"
#include "frame/tarnconstants.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SettingsStore {

namespace {

// Where a store that is not taken is looked for instead: below a file, so nothing can be
// read there and every write fails (and is said by whoever wrote).
const QString nowhere = QStringLiteral("/dev/null");

// What Qt writes into a lock: a process number, a program and a host name.
constexpr off_t maxLockBytes = 4096;

// Set once the store is not taken: its writes go nowhere from then on, and this says why.
bool notTaken = false;
QString whyDropped;

// Set while an error that may pass has kept the start (or a write since) from taking the
// store: it is neither read nor written, and the next write tries to take it again.
bool putOff = false;
QString whyPutOff;

// The folder the store's folder is in, held from the start once the walk to it has checked
// it: Qt reaches the store through it, never by its name again.
int heldConfig = -1;

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What a check of the store found: why it is not the user's alone, or why that could not be
// told for an error of the system, which may pass (unchecked); empty when it is the user's.
struct Found
{
    QString why;
    bool unchecked = false;
};

Found unchecked(const QString &where, const QString &why)
{
    return {where + QStringLiteral(": ") + why, true};
}

Found unchecked(const QString &where, int error)
{
    return unchecked(where, errorText(error));
}

// A file that others could write in may still be open for writing in another user's
// process, which a narrower mode does not stop: what it holds, read within the bound, goes
// into a new file of the user's alone that takes its name. Named as a broken-off write of
// the store, so a kill leaves nothing the next start does not remove. Why not, or empty.
QString renewPrivate(int folderFd, const char *name, const QString &path)
{
    const int from = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (from < 0)
        return errorText(errno);
    struct stat st;
    QByteArray bytes;
    bool read = ::fstat(from, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
        && st.st_size <= SettingsStore::maxFileBytes;
    if (read) {
        bytes.resize(int(st.st_size));
        read = ::read(from, bytes.data(), size_t(bytes.size())) == ssize_t(bytes.size());
    }
    ::close(from);
    if (!read)
        return QStringLiteral("it cannot be read as a file of the user's own");
    QByteArray copy = QFile::encodeName(path) + ".XXXXXX";
    const int to = ::mkostemp(copy.data(), O_CLOEXEC); // 0600
    if (to < 0)
        return errorText(errno);
    const bool written = ::write(to, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size())
        && ::fsync(to) == 0;
    const int error = errno;
    ::close(to);
    if (written && ::rename(copy.constData(), QFile::encodeName(path).constData()) == 0)
        return QString();
    const QString why = errorText(written ? errno : error);
    ::unlink(copy.constData());
    return why;
}

// Narrows a folder or file of the user's own that others may write in to the user's alone;
// why it cannot be taken (another user's), or empty.
Found takeOwn(int folderFd, const char *name, const QString &path, QStringList *said)
{
    const int fd = ::openat(folderFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        const Found found = unchecked(path, errno);
        if (fd >= 0)
            ::close(fd);
        return found;
    }
    const OwnFolder::OthersWrite others = OwnFolder::othersMayWrite(fd, st);
    ::close(fd);
    const bool folder = name[0] == '.' && name[1] == '\0';
    if (S_ISLNK(st.st_mode))
        return {QStringLiteral("a symbolic link")};
    if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
        return {folder ? QStringLiteral("no folder") : QStringLiteral("no regular file")};
    if (st.st_uid != ::geteuid())
        return {folder ? QStringLiteral("a folder of another user") : QStringLiteral("a file of another user")};
    if (!folder && st.st_size > SettingsStore::maxFileBytes)
        return {QStringLiteral("larger than %1 bytes").arg(SettingsStore::maxFileBytes)};
    if (others.error != 0)
        return unchecked(path, QStringLiteral("who may write in it cannot be told (%1)").arg(others.why));
    if (!others.may)
        return Found();
    const mode_t narrow = folder ? st.st_mode & 0700 : 0600;
    const QString notNarrowed = folder ? (::fchmodat(folderFd, name, narrow, 0) == 0 ? QString() : errorText(errno))
                                       : renewPrivate(folderFd, name, path);
    if (!notNarrowed.isEmpty())
        return {QStringLiteral("others may write in it and it cannot be narrowed: ") + notNarrowed};
    *said << QStringLiteral("%1 was open to others' writes (mode %2): now %3")
                 .arg(path)
                 .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'))
                 .arg(narrow & 07777, 4, 8, QLatin1Char('0'));
    return Found();
}

// The store's file as Qt reaches it: through the held folder once the walk has checked it.
QString reachedFile()
{
    const QFileInfo file(filePath());
    if (heldConfig < 0)
        return file.filePath();
    return QStringLiteral("/proc/self/fd/%1/%2/%3")
        .arg(heldConfig)
        .arg(QFileInfo(file.path()).fileName(), file.fileName());
}

// Files that a write of the store broken off by a kill leaves beside it: the copy the debug
// server changes ("Tarn.conf.AbC123"), the one Qt writes beside that copy or beside the
// store ("Tarn.conf.AbC123.x9Y8z7") and the lock of the copy ("Tarn.conf.AbC123.lock").
bool isLeftoverName(const QString &name, const QString &storeName)
{
    static const QRegularExpression suffix(QStringLiteral(R"(^\.[A-Za-z0-9]{6}(\.[A-Za-z0-9]{6}|\.lock)?$)"));
    return name.startsWith(storeName) && suffix.match(name.mid(storeName.size())).hasMatch();
}

// Removes them from the folder, which is the user's alone: regular files of the user's own
// with no other name; nothing is followed. Under the lock every write of the store takes,
// so a write of the other program under way keeps its files.
void removeLeftovers(int folderFd, const QString &file, QStringList *said)
{
    QLockFile lock(reachedFile() + QStringLiteral(".lock"));
    if (!lock.tryLock(lockWaitMs)) {
        *said << QStringLiteral("files that broken-off writes left beside %1 are not looked for: %2")
                     .arg(file, lock.error() == QLockFile::LockFailedError ? QStringLiteral("its lock is held")
                                                                           : QStringLiteral("no lock can be taken"));
        return;
    }
    const int listFd = ::dup(folderFd);
    DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    const QString storeName = QFileInfo(file).fileName();
    int removed = 0;
    while (const dirent *entry = ::readdir(dir)) {
        struct stat st;
        if (!isLeftoverName(QFile::decodeName(entry->d_name), storeName)
            || ::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)
            || st.st_uid != ::geteuid() || st.st_nlink != 1)
            continue;
        if (::unlinkat(folderFd, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    if (removed > 0)
        *said << QStringLiteral("removed %1 files that broken-off writes left beside %2").arg(removed).arg(file);
}

// What stands at a name, when it is no regular file of the user's own of at most maxBytes;
// empty when it is one.
QString whatElse(const struct stat &st, off_t maxBytes)
{
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("a symbolic link");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("a FIFO");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("a folder");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("no regular file");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("a file of another user");
    if (st.st_size > maxBytes)
        return QStringLiteral("larger than %1 bytes").arg(maxBytes);
    return QString();
}

// Gives what stands at name a free name beside it ("<name>.aside-<n>"), never replacing
// anything. The new name, or empty when it cannot be moved.
QString moveAside(int folderFd, const QByteArray &name)
{
    for (int n = 1; n <= 100; ++n) {
        const QByteArray to = name + ".aside-" + QByteArray::number(n);
        if (::renameat2(folderFd, name.constData(), folderFd, to.constData(), RENAME_NOREPLACE) == 0)
            return QFile::decodeName(to);
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

// Every write of the store takes its lock, and Qt reads what stands at the lock's name to
// learn whether its holder still runs: a FIFO there would hold the read for good, a link
// to an endless file feed it without end, another user's lock keep every write waiting.
// So only a small regular file of the user's own stays there; anything else is removed by
// its name, never opened. Why the store cannot be taken (it could not be removed), or empty.
Found clearLock(int folderFd, const QString &file, QStringList *said)
{
    const QString path = file + QStringLiteral(".lock");
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    struct stat st;
    if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Found() : unchecked(path, errno);
    const QString what = whatElse(st, maxLockBytes);
    if (what.isEmpty())
        return Found();
    if (::unlinkat(folderFd, name.constData(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) == 0) {
        *said << QStringLiteral("%1 was %2: removed without being opened").arg(path, what);
        return Found();
    }
    const QString notRemoved = errorText(errno);
    // A folder with files in it (another user's, whose files the user may not remove): it
    // gets a name of its own in the store's folder, which is the user's alone, so the lock's
    // name is free and nobody else reaches it any more.
    const QString aside = moveAside(folderFd, name);
    const QString owner = st.st_uid == ::geteuid() ? QStringLiteral("the user")
                                                    : QStringLiteral("user %1 (its owner) or root").arg(st.st_uid);
    if (aside.isEmpty())
        return {QStringLiteral("%1 at %2 cannot be removed (%3) nor moved aside: only %4 can remove it")
                    .arg(what, path, notRemoved, owner)};
    *said << QStringLiteral("%1 was %2 that cannot be removed (%3): moved aside, unopened, to %4; only %5 can "
                            "remove it")
                 .arg(path, what, notRemoved, QFileInfo(path).path() + QLatin1Char('/') + aside, owner);
    return Found();
}

// The folder the check of the folders above the store's starts from: the home folder, or
// a configuration folder outside it.
QString topFolder()
{
    const QString home = QDir::cleanPath(QDir::homePath());
    const QString config = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    return config == home || config.startsWith(home + QLatin1Char('/')) ? home : config;
}

// Creates the store's file for the user alone; an existing one is left to takeOwn.
QString createPrivate(int folderFd, const char *name)
{
    const int fd = ::openat(folderFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST ? QString() : errorText(errno);
    // The umask may have taken the user's own bits.
    const bool narrowed = ::fchmod(fd, 0600) == 0;
    const int error = errno;
    ::close(fd);
    return narrowed ? QString() : errorText(error);
}

void point(const QString &through)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, through);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, through);
}

// Qt's view of the store goes nowhere, and the folder held for it goes.
void letGo()
{
    point(nowhere);
    if (heldConfig >= 0)
        ::close(heldConfig);
    heldConfig = -1;
}

void refuse(const QString &what, const QString &why, QStringList *said)
{
    notTaken = true;
    letGo();
    whyDropped = QStringLiteral("%1 is not taken (%2): this run uses the defaults and keeps no choice").arg(what, why);
    *said << whyDropped;
}

// Refuses the store for what the check found, or, for an error that may pass, leaves it
// untaken until the next write checks again.
void settle(const QString &file, const Found &found, QStringList *said)
{
    if (!found.unchecked) {
        refuse(file, found.why, said);
        return;
    }
    putOff = true;
    whyPutOff = QStringLiteral("its way cannot be checked (%1)").arg(found.why);
    letGo();
}

// Whether two descriptors hold the same folder; *error when one cannot be looked at.
bool sameFolder(int one, int other, int *error)
{
    struct stat a;
    struct stat b;
    if (::fstat(one, &a) != 0 || ::fstat(other, &b) != 0) {
        *error = errno;
        return false;
    }
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Points Qt's view of the store at the folder the walk checked, through the descriptor that
// holds it; why it cannot be, or empty.
Found route(int configFd)
{
    const QString through = QStringLiteral("/proc/self/fd/%1").arg(configFd);
    const int reached = ::open(QFile::encodeName(through).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // Without /proc nothing is there; any other error may pass.
    int error = reached < 0 && errno != ENOENT ? errno : 0;
    const bool same = reached >= 0 && sameFolder(reached, configFd, &error);
    if (reached >= 0)
        ::close(reached);
    if (error != 0)
        return unchecked(through, error);
    if (!same)
        return {QStringLiteral("the folder it is in cannot be reached through %1 (no /proc)").arg(through)};
    heldConfig = configFd;
    point(through);
    return Found();
}

// What the file the store is, at fileName in the store's folder, is found to be.
Found checkFile(int folderFd, const QByteArray &fileName, const QString &file)
{
    const int fd = ::openat(folderFd, fileName.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Found() : unchecked(file, errno);
    struct stat st;
    Found found;
    if (::fstat(fd, &st) != 0)
        found = unchecked(file, errno);
    else
        found.why = whatElse(st, maxFileBytes);
    if (found.why.isEmpty()) {
        const OwnFolder::OthersWrite others = OwnFolder::othersMayWrite(fd, st);
        if (others.error != 0)
            found = unchecked(file, others.error);
        else if (others.may)
            found.why = QStringLiteral("a file that others may write in");
    }
    ::close(fd);
    return found;
}

// Why the store below the folder walked to is no longer the user's alone; empty when it is,
// or when its folder, gone since the start, cannot be made again (the write then fails and
// says why).
Found whyStoreForeign(int configFd, const QString &folder, const QString &file)
{
    int error = 0;
    if (heldConfig >= 0 && !sameFolder(configFd, heldConfig, &error)) {
        if (error != 0)
            return unchecked(QFileInfo(folder).path(), error);
        return {QStringLiteral("%1: another folder than the one taken at the start").arg(QFileInfo(folder).path())};
    }
    // Made again for the user alone, not as Qt would make it (for all to write in under umask 000).
    const QByteArray folderName = QFile::encodeName(QFileInfo(folder).fileName());
    if (::mkdirat(configFd, folderName.constData(), 0700) != 0 && errno != EEXIST)
        return Found();
    const int folderFd = ::openat(configFd, folderName.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (folderFd < 0 || ::fstat(folderFd, &st) != 0) {
        const Found found = unchecked(folder, errno);
        if (folderFd >= 0)
            ::close(folderFd);
        return found;
    }
    Found found{OwnFolder::whyForeign(folderFd, st, &error)};
    if (!found.why.isEmpty()) {
        found.why = folder + QStringLiteral(": ") + found.why;
        found.unchecked = error != 0;
    } else {
        found = checkFile(folderFd, QFile::encodeName(QFileInfo(file).fileName()), file);
    }
    ::close(folderFd);
    return found;
}

// Qt keeps what a write could not put into the file only while a view of the store lives:
// one lives as long as the program, so a choice the file did not take holds for the run.
// Made again once a store put off at the start is taken.
void keepForTheRun()
{
    static QSettings *view = nullptr;
    delete view;
    view = new QSettings;
}

// The store as named below the configuration folder, when that folder cannot be told.
QString namedStore()
{
    return QCoreApplication::organizationName() + QLatin1Char('/') + QCoreApplication::applicationName()
        + QStringLiteral(".conf");
}

// Qt puts the store below $XDG_CONFIG_HOME, else below $HOME/.config: without HOME it takes
// "/" for the home folder (and a relative one from where the program was started), and
// nothing tells where the user's store is.
QString whyNoHome()
{
    if (!qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"))
        return QString();
    const QByteArray home = qgetenv("HOME");
    if (home.isEmpty())
        return QStringLiteral("HOME is not set");
    if (!home.startsWith('/'))
        return QStringLiteral("HOME is no absolute path (%1)").arg(QFile::decodeName(home));
    return QString();
}

// Makes the store the user's own and points Qt at it, through the folder checked: at the
// start, and at a write while an error that may pass has put it off. Refuses it for the run,
// or puts it off again. The lines for the log: what was narrowed, removed or refused.
void take(QStringList *said)
{
    const QString file = filePath();
    const QString folder = QFileInfo(file).absolutePath();
    const QString noHome = whyNoHome();
    if (!noHome.isEmpty()) {
        refuse(namedStore(), noHome, said);
        return;
    }
    // Whoever could change the way to the store's folder could put a folder of theirs in its
    // place; only the store's own folder is narrowed, never one on the way.
    const FolderWay::Reached config = FolderWay::open(topFolder(), QFileInfo(folder).path());
    if (config.unmade) {
        // Every write then fails, and the choice it was for is said.
        said->append(QStringLiteral("the folder of %1 cannot be made: %2").arg(file, config.why));
        whyPutOff = QStringLiteral("its folder cannot be made (%1)").arg(config.why);
        return;
    }
    Found found{config.why, config.unchecked};
    if (config.fd >= 0)
        found = route(config.fd);
    if (!found.why.isEmpty()) {
        if (config.fd >= 0)
            ::close(config.fd);
        settle(file, found, said);
        return;
    }
    putOff = false;
    const QByteArray folderName = QFile::encodeName(QFileInfo(folder).fileName());
    if (::mkdirat(config.fd, folderName.constData(), 0700) != 0 && errno != EEXIST) {
        said->append(QStringLiteral("the folder of %1 cannot be made: %2").arg(file, errorText(errno)));
        return;
    }
    const int folderFd = ::openat(config.fd, folderName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0) {
        const int error = errno;
        if (error == ENOTDIR || error == ELOOP)
            refuse(folder, QStringLiteral("no folder"), said);
        else
            settle(file, unchecked(folder, error), said);
        return;
    }
    const QByteArray name = QFile::encodeName(QFileInfo(file).fileName());
    found = takeOwn(folderFd, ".", folder, said);
    if (found.why.isEmpty()) {
        // A store that cannot be made (a read-only folder) is none to take: each write says so.
        const QString notMade = createPrivate(folderFd, name.constData());
        if (!notMade.isEmpty())
            said->append(QStringLiteral("%1 cannot be made: %2").arg(file, notMade));
        else
            found = takeOwn(folderFd, name.constData(), file, said);
    }
    if (found.why.isEmpty())
        found = clearLock(folderFd, file, said);
    if (found.why.isEmpty())
        removeLeftovers(folderFd, file, said);
    else
        settle(file, found, said);
    ::close(folderFd);
}

// Why this write does not go, for an error that may pass: nothing is said of whose the way
// is, and the next write checks it again.
QString notNow(const QString &file, const QString &why)
{
    const QString line = QStringLiteral("%1 is not written now: %2; the next write checks it again").arg(file, why);
    qCWarning(main_d).noquote() << "settings store:" << line;
    return line;
}

} // namespace

QString filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + namedStore();
}

QStringList prepare()
{
    QStringList said;
    take(&said);
    if (putOff)
        said << QStringLiteral("%1 is neither read nor written now: %2; this run uses the defaults until a write "
                               "checks it again")
                    .arg(filePath(), whyPutOff);
    keepForTheRun();
    return said;
}

QString whyNotTaken()
{
    // Its writes would go nowhere, and say only that nothing is there.
    if (notTaken)
        return whyDropped;
    const QString file = filePath();
    if (putOff) {
        QStringList said;
        take(&said);
        for (const QString &line : qAsConst(said))
            qCWarning(main_d).noquote() << "settings store:" << line;
        if (notTaken)
            return whyDropped;
        if (putOff)
            return notNow(file, whyPutOff);
        keepForTheRun();
        return QString();
    }
    const QString folder = QFileInfo(file).absolutePath();
    const FolderWay::Reached config = FolderWay::open(topFolder(), QFileInfo(folder).path());
    if (config.unmade)
        return QString(); // the write fails and says why
    Found found{config.why, config.unchecked};
    if (config.fd >= 0) {
        found = whyStoreForeign(config.fd, folder, file);
        ::close(config.fd);
    }
    if (found.why.isEmpty())
        return QString();
    if (found.unchecked)
        return notNow(file, QStringLiteral("its way cannot be checked (%1)").arg(found.why));
    QStringList said;
    refuse(file, found.why, &said);
    for (const QString &line : qAsConst(said))
        qCWarning(main_d).noquote() << "settings store:" << line;
    return said.join(QLatin1Char(' '));
}

} // namespace SettingsStore
