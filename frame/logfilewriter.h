#pragma once
// Where the lines of the log go: the file at logFilePath, kept open for appending. Each
// line is one write; no stat or open per line. Once a second (at the first line whose time
// stamp is of a new second) the writer checks that the path still names the file it holds,
// so a log file removed or replaced while the program runs is created again, and a file
// that could not be opened is tried again. The lines logged between such a change and that
// check go into the file the writer holds, which no longer has the log's name: they are
// lost with it (at most a second of lines), and none reaches what now stands at the path.
//
// The log is a regular file of its own: a link at its path is never followed (nor is a
// file that has another name too written or emptied); such an entry is removed and the log
// created anew. The file is kept within a size limit: past it, the older half gives way and
// the newest lines stay.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace LogFileWriter {

// Opens logFilePath for appending, emptied first when truncate is set; the file open
// before is closed. False when it cannot be opened (problem() then says why).
bool open(bool truncate);
void close();

// Appends one finished line, whole or not at all (a full disk). The lines it could not
// take are counted, and said before the next line it takes, in a line that noticeLine
// makes of the text; so is a log emptied because its newest half could not be kept. False
// when the line did not reach the file.
bool append(const QByteArray &line, qint64 second, const std::function<QByteArray(const QString &)> &noticeLine);

enum class Backup {
    NoLog,  // nothing to copy: no log file, or no regular file of its own at the path
    Copied, // the newest lines, at most the size limit, are in the backup file
    Failed, // the backup file could not be made or written
};
// Copies the log at logFilePath (not open in the writer) to backupPath, a new file.
Backup backUp(const QString &backupPath);

// Why the file cannot be written; empty while it can.
QString problem();
// The same, but only the first time for each failure (empty afterwards, and while the
// file can be written).
QString takeUntoldProblem();

} // namespace LogFileWriter
