#pragma once
// The debug log of the selected unit: what the unit sends over its debug and command-line
// channels, cut into CR LF lines, time-stamped and appended to "<serial>-log.txt" in the
// application-data folder. Selecting a unit archives its previous log into "KLx-Logs",
// which keeps within TarnConfig::unitLogArchiveMaxBytes(), its oldest copies going first.
// The file never grows past maxFileBytes: an append that would pass it first cuts the file
// down to its newest lines. It is copied whole at the next selection, and a unit that
// floods its debug port must not fill the disk. The log is a regular file of the tool's
// own: a link at its path is never followed, nor is a file with another name written,
// copied or emptied; such an entry is replaced by a file of its own.
#include "frame/lostlines.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class UnitDebugLog
{
public:
    // No line is longer than this: a longer one, with or without its CR LF, is let out in
    // pieces of this length, so a unit that never ends a line cannot fill the memory.
    static constexpr int maxLine = 64 * 1024;
    // The file's cap; an append that would pass it keeps the file's newest lines, at most
    // keptFileBytes together with the appended ones.
    static constexpr qint64 maxFileBytes = 8 * 1024 * 1024;
    static constexpr qint64 keptFileBytes = maxFileBytes / 2;

    struct StartResult
    {
        bool ok = false;         // the log exists and is empty
        bool copyFailed = false; // the previous log could not be archived and keeps its lines
        QString archivePath;     // where the previous log was (to be) copied; empty when it was empty
        int archiveRemoved = 0;  // older copies removed to keep the archive within its cap
        int archiveKeptFailed = 0; // older copies that should have gone and could not be removed
        QString error;           // what went wrong when not ok
    };

    // Starts the log of the unit with this serial number in folder: a non-empty previous
    // log is copied into folder/KLx-Logs first and emptied only once that copy exists; the
    // archive's oldest copies go while it holds more than its cap. A serial number that
    // is no plain file name gets no log at all.
    StartResult start(const QString &folder, const QString &serial);

    // "<folder>/<serial>-log.txt"; empty until a log has been started.
    QString path() const { return filePath; }

    // Puts the waiting tail in front of text and takes every complete line, blank ones
    // included, formatted as "dd-MM hh:mm:ss <line>\r" with the time `when`; the new tail
    // waits for the next chunk of either channel. The lines are appended to the log file
    // (each followed by a line feed, with its control characters escaped as in every log:
    // one line of the unit's is one line of the file) and returned as they came. fileError is set when the file could not
    // be written: the lines are then lost whole (a full disk leaves no part of one), and the
    // first lines the file takes again come after one that counts them (and one that says
    // the file was emptied, when its newest lines could not be kept at its cap).
    QStringList append(const QString &text, const QDateTime &when, bool *fileError = nullptr);

    // The unterminated tail that waits for the rest of its line.
    QString carry() const { return logCarry; }

    // The formatted trace text of one line.
    static QString formatLine(const QString &line, const QDateTime &when);
    // A serial number may name a log when it is empty or a plain name: letters, digits,
    // "_", "-", then also blanks and ".", at most 64 characters.
    static bool isSafeSerial(const QString &serial);

private:
    static QString timeStamp(const QDateTime &when);
    QStringList takeLines(const QString &text);
    bool appendToFile(const QStringList &lines, const QString &stamp);
    // The lines that say what the file lost, to go before the next lines it takes.
    QByteArray notices(const QString &stamp) const;

    QString filePath;
    QString logCarry;
    LostLines lost; // lines the file could not take since it last took some
    QString emptied; // why it was emptied rather than cut down to its newest lines
};
