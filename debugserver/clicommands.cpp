/*
 * Reads the command completion list and replaces it with a file the user picks. An import reads
 * the chosen file within the size limit, parses its entries, then writes the raw bytes, comments
 * included, to the target. If only that write fails, the result still holds the entries, with read
 * true and copied false.
 */
#include "debugserver/clicommands.h"

#include "debugserver/debuglinesplitter.h"
#include "frame/ownfile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

QStringList cliCommandEntries(const QByteArray &content)
{
    QStringList entries;
    int from = 0;
    while (from < content.size()) {
        int end = content.indexOf('\n', from);
        end = end < 0 ? content.size() : end + 1; // a line keeps its LF, as read whole
        const QString line = utf8UpToNul(content.mid(from, end - from));
        from = end;
        // Tested before trimming: a "#" after a blank does not make a comment, and that line
        // becomes an entry.
        if (line.startsWith(QLatin1Char('#')))
            continue;
        QString entry = line.trimmed();
        entry.remove(QLatin1Char('\n'));
        // Trimming took the CR at the end; this takes one inside, so "a\rb" becomes "ab".
        entry.remove(QLatin1Char('\r'));
        if (!entry.isEmpty())
            entries.append(entry);
    }
    // Ordered by character code, capitals before small letters; duplicates stay.
    std::sort(entries.begin(), entries.end());
    return entries;
}

bool readCliCommandsFile(const QString &path, QByteArray *content, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    if (file.size() > maxCliCommandsFileSize) {
        *error = QStringLiteral("file larger than %1 bytes").arg(maxCliCommandsFileSize);
        return false;
    }
    *content = file.read(maxCliCommandsFileSize + 1);
    // The read asks for one byte past the limit, so a file that grew after the size check is
    // refused rather than silently cut.
    if (content->size() > maxCliCommandsFileSize) {
        *error = QStringLiteral("file larger than %1 bytes").arg(maxCliCommandsFileSize);
        return false;
    }
    return true;
}

CliImportResult importCliCommandsFile(const QString &chosen, const QString &target)
{
    CliImportResult result;
    QByteArray content;
    if (!readCliCommandsFile(chosen, &content, &result.error))
        return result;
    result.read = true;
    result.entries = cliCommandEntries(content);

    const QString chosenPath = QFileInfo(chosen).canonicalFilePath();
    // The canonical path sees through links and is empty for a file that does not exist, hence the
    // test for empty: two missing files must not count as the same one.
    if (!chosenPath.isEmpty() && chosenPath == QFileInfo(target).canonicalFilePath()) {
        result.copied = true; // it is the completion file already
        return result;
    }
    // A link or a second name of another file at the target is replaced, never written through.
    if (!OwnFile::replaceWhole(QFile::encodeName(target), content)) {
        result.error = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    result.copied = true;
    return result;
}
