#pragma once
// Where the lines of the log go: the file at logFilePath, kept open for appending. Each
// line is one write; no stat or open per line. Once a second (at the first line of a new
// second) the writer checks that the path still names the file it holds, so a log file
// removed or replaced while the program runs is created again, and a file that could not
// be opened is tried again.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace LogFileWriter {

// Opens logFilePath for appending, emptied first when truncate is set; the file open
// before is closed. False when it cannot be opened (problem() then says why).
bool open(bool truncate);
void close();

// Appends one finished line. False when it did not all reach the file.
bool append(const QByteArray &line, qint64 second);

// Why the file cannot be written; empty while it can.
QString problem();
// The same, but only the first time for each failure (empty afterwards, and while the
// file can be written).
QString takeUntoldProblem();

} // namespace LogFileWriter
