#include "debug/unitdebuglog.h"

#include "frame/logfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>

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
    if (!isSafeSerial(serial)) {
        result.error = QStringLiteral("refused log file name for serial \"%1\"").arg(serial);
        return result;
    }
    filePath = QStringLiteral("%1/%2-log.txt").arg(folder, serial);

    const QFileInfo info(filePath);
    const QString archiveDir = info.absolutePath() + QLatin1Char('/') + archiveFolderName;
    QDir().mkpath(archiveDir); // a missing folder makes the copy below fail
    if (info.exists() && info.size() > 0) {
        // A name no other copy has: a second selection within the same second keeps both.
        result.archivePath =
            uniqueBackupName(archiveDir, info.completeBaseName(), info.suffix(), QDateTime::currentDateTime());
        if (!QFile::copy(filePath, result.archivePath)) {
            // Emptying now would lose the only copy; the log keeps its lines.
            result.copyFailed = true;
            result.error = QStringLiteral("Error! copy log file %1 to %2").arg(filePath, result.archivePath);
            return result;
        }
    }
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        result.error = QStringLiteral("cannot empty %1: %2").arg(filePath, file.errorString());
        return result;
    }
    file.close();
    result.ok = true;
    return result;
}

QString UnitDebugLog::formatLine(const QString &line, const QDateTime &when)
{
    return QStringLiteral("%1 %2\r").arg(when.toString(QStringLiteral("dd-MM hh:mm:ss")), line);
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
    QStringList formatted;
    for (const QString &line : takeLines(text))
        formatted.append(formatLine(line, when));
    if (!formatted.isEmpty() && !filePath.isEmpty() && !appendToFile(formatted) && fileError)
        *fileError = true;
    return formatted;
}

bool UnitDebugLog::appendToFile(const QStringList &lines) const
{
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    for (const QString &line : lines)
        out << line << '\n';
    out.flush();
    const bool ok = out.status() == QTextStream::Ok;
    const qint64 size = file.size();
    file.close();
    if (!ok || file.error() != QFileDevice::NoError)
        return false;
    return size <= maxFileBytes || keepNewestLines();
}

bool UnitDebugLog::keepNewestLines() const
{
    QByteArray tail;
    {
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(file.size() - keptFileBytes))
            return false;
        tail = file.read(keptFileBytes);
        if (tail.size() != keptFileBytes)
            return false;
    }
    // The kept part starts with a whole line, time stamp and all.
    const int cut = tail.indexOf(QByteArray("\r\n"));
    tail.remove(0, cut < 0 ? tail.size() : cut + 2);
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(tail) != tail.size())
        return false;
    return file.commit();
}
