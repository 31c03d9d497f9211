#pragma once
// The trace file of the traced unit and the archive copies of the debug server's logs.
#include <QString>
#include <QStringList>
#include <QtGlobal>

// A serial number may name a file only when it is a plain name: letters, digits, "_",
// "-", then also blanks and ".", at most 64 characters.
bool isSafeSerial(const QString &serial);

// folder + "/KL-UDP-DbgSrv_<serial>_log.txt", or with the UDP port in place of an empty serial.
QString traceLogFilePath(const QString &folder, const QString &serial, quint16 udpListenPort);

struct ArchiveResult
{
    bool emptied = false;  // the file exists and is empty now
    bool copyFailed = false;
    QString archivePath;   // where the copy went or should have gone; empty when none was due
};

// Starts a log afresh: a non-empty file is first copied into archiveDir under its base
// name, the time stamp "dd-MM_hhmmss" and its suffix (a name no other copy has), and is
// emptied only when that copy succeeded; a missing file is created empty. These files are
// the server's own: a link or a second name of another file at the path is replaced by an
// empty file, never followed, copied or emptied.
ArchiveResult archiveAndEmpty(const QString &path, const QString &archiveDir);

// The trace file's cap in bytes (TARN_TRACE_MAX_BYTES, default 16 MiB, at least 1 MiB):
// an append that would pass it first makes the file the rotated one (see below) and starts
// a new file, so the traces of a unit take at most twice the cap.
qint64 traceFileMaxBytes();
// Where a trace file goes at its cap: its name with ".1" before the suffix; the one there
// before gives way.
QString rotatedTracePath(const QString &path);

// What rotatedTracePath(path) holds is archived as by archiveAndEmpty and goes; without
// such a file nothing happens (an empty archivePath, emptied true).
ArchiveResult archiveRotated(const QString &path, const QString &archiveDir);

// Appends each line followed by CR LF, as UTF-8, rotating the file at maxBytes; a link or a
// second name at the path is replaced, as above. A file that cannot give way at its cap
// starts empty, with a line that says so. The lines go in all together or not at all
// (a full disk leaves no torn line). False, with errno, when the file did not take them.
bool appendLogLines(const QString &path, const QStringList &lines, qint64 maxBytes = traceFileMaxBytes());

// The trace's word on lines it could not keep, in their place.
QString traceLossNotice(qint64 lines, const QString &reason);
