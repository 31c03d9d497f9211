#include "debug/unitdebuglog.h"

#include "frame/archivefolder.h"
#include "frame/logfile.h"
#include "frame/oneline.h"
#include "frame/ownfile.h"
#include "frame/tarnconfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString archiveFolderName = QStringLiteral("KLx-Logs");
const QLatin1String lineEnd("\r\n");

// text[from, to) as lines of at most UnitDebugLog::maxLine characters; an empty range is
// one empty line.
void appendInPieces(QStringList &lines, const QString &text, int from, int to)
{
    do {
        const int size = qMin(to - from, UnitDebugLog::maxLine);
        lines.append(text.mid(from, size));
        from += size;
    } while (from < to);
}

} // namespace

bool UnitDebugLog::isSafeSerial(const QString &serial)
{
    static const QRegularExpression pattern(QStringLiteral("\\A([A-Za-z0-9_-][A-Za-z0-9 _.-]{0,63})?\\z"));
    return pattern.match(serial).hasMatch();
}

UnitDebugLog::StartResult UnitDebugLog::start(const QString &folder, const QString &serial)
{
    StartResult result;
    filePath.clear();
    lost.take(); // a loss is said in the file it happened to
    emptied.clear();
    if (!isSafeSerial(serial)) {
        result.error = QStringLiteral("refused log file name for serial \"%1\"").arg(serial);
        return result;
    }
    filePath = QStringLiteral("%1/%2-log.txt").arg(folder, serial);
    const QByteArray path = QFile::encodeName(filePath);

    const QFileInfo info(filePath);
    const QString archiveDir = info.absolutePath() + QLatin1Char('/') + archiveFolderName;
    QDir().mkpath(archiveDir); // a missing folder makes the copy below fail
    // Only a log of the tool's own is archived; a link there is never followed.
    struct stat st;
    if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        // A name no other copy has: a second selection within the same second keeps both.
        result.archivePath =
            uniqueBackupName(archiveDir, info.completeBaseName(), info.suffix(), QDateTime::currentDateTime());
        if (OwnFile::backUp(path, QFile::encodeName(result.archivePath), st.st_size) == OwnFile::Backup::Failed) {
            // Emptying now would lose the only copy; the log keeps its lines.
            result.copyFailed = true;
            result.error = QStringLiteral("Error! copy log file %1 to %2").arg(filePath, result.archivePath);
            return result;
        }
    }
    // A copy at every selection: the archive must not fill the disk. Trimmed at every
    // selection, so a cap set lower takes effect at the next one.
    const ArchiveFolder::Trim trim = ArchiveFolder::keepNewest(archiveDir, TarnConfig::unitLogArchiveMaxBytes());
    result.archiveRemoved = trim.removed;
    result.archiveKeptFailed = trim.failed;
    // Whatever else stands at the path (a link, a second name of another file) gives way
    // to an empty file of the tool's own.
    const int fd = OwnFile::openReplacing(path, O_WRONLY | O_CREAT, &st);
    if (fd < 0 || ::ftruncate(fd, 0) != 0) {
        result.error = QStringLiteral("cannot empty %1: %2").arg(filePath, QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return result;
    }
    ::close(fd);
    result.ok = true;
    return result;
}

QString UnitDebugLog::formatLine(const QString &line, const QDateTime &when)
{
    return timeStamp(when) + line + QLatin1Char('\r');
}

QString UnitDebugLog::timeStamp(const QDateTime &when)
{
    return when.toString(QStringLiteral("dd-MM hh:mm:ss ")); // with the blank before the line
}

QStringList UnitDebugLog::takeLines(const QString &text)
{
    const QString rest = logCarry + text;
    logCarry.clear();
    QStringList lines;
    int from = 0;
    for (int end = rest.indexOf(lineEnd); end >= 0; end = rest.indexOf(lineEnd, from)) {
        appendInPieces(lines, rest, from, end);
        from = end + lineEnd.size();
    }
    while (rest.size() - from > maxLine) {
        lines.append(rest.mid(from, maxLine));
        from += maxLine;
    }
    logCarry = rest.mid(from);
    return lines;
}

QStringList UnitDebugLog::append(const QString &text, const QDateTime &when, bool *fileError)
{
    if (fileError)
        *fileError = false;
    // One time for the whole chunk: a flood of short lines costs no time formatting each.
    const QString stamp = timeStamp(when);
    const QStringList lines = takeLines(text);
    QStringList formatted;
    for (const QString &line : lines)
        formatted.append(stamp + line + QLatin1Char('\r'));
    if (!lines.isEmpty() && !filePath.isEmpty() && !appendToFile(lines, stamp) && fileError)
        *fileError = true;
    return formatted;
}

QByteArray UnitDebugLog::notices(const QString &stamp) const
{
    QString said;
    if (!emptied.isEmpty())
        said += QStringLiteral("%1*** Tarn: the log file was emptied here: its newest lines could not be kept (%2) ***\r\n")
                    .arg(stamp, emptied);
    if (lost.count() > 0)
        said += QStringLiteral("%1*** Tarn: %2 lines lost here: the log file could not be written (%3) ***\r\n")
                    .arg(stamp)
                    .arg(lost.count())
                    .arg(lost.reason());
    return said.toUtf8();
}

bool UnitDebugLog::appendToFile(const QStringList &lines, const QString &stamp)
{
    // What the unit sent is outside text: a line break, a forged time stamp after it, or a
    // control sequence for whoever reads the file on a terminal stays within its line.
    const QByteArray stampBytes = stamp.toUtf8();
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += stampBytes;
        appendOneLine(bytes, line.toUtf8());
        bytes += "\r\n";
    }
    if (bytes.size() > keptFileBytes) {
        // More than the file keeps: only the newest whole lines of it.
        const int lineEnd = bytes.indexOf('\n', bytes.size() - int(keptFileBytes) - 1);
        bytes.remove(0, lineEnd < 0 ? bytes.size() : lineEnd + 1);
    }
    const auto failed = [&] {
        lost.add(lines.size(), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    };
    const QByteArray path = QFile::encodeName(filePath);
    struct stat st;
    int fd = OwnFile::openReplacing(path, O_RDWR | O_APPEND | O_CREAT, &st);
    if (fd < 0)
        return failed();
    QByteArray said = notices(stamp);
    if (qint64(st.st_size) + said.size() + bytes.size() > maxFileBytes) {
        // The file never passes its cap: its newest lines stay, with room for these. Should
        // that fail, it starts empty rather than grow on, and says so.
        const int kept =
            OwnFile::replaceWithNewest(path, fd, st.st_size, keptFileBytes - said.size() - bytes.size(), &st);
        if (kept >= 0) {
            ::close(fd);
            fd = kept;
        } else {
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            if (::ftruncate(fd, 0) != 0) {
                ::close(fd);
                return failed();
            }
            emptied = why;
            said = notices(stamp);
        }
    }
    // The lines go in whole or not at all: a full disk must not leave a torn one.
    bytes.prepend(said);
    const bool appended = OwnFile::appendWhole(fd, bytes.constData(), size_t(bytes.size()));
    const int error = errno;
    const bool closed = ::close(fd) == 0;
    if (!appended)
        errno = error;
    if (!appended || !closed)
        return failed();
    lost.take();
    emptied.clear();
    return true;
}
