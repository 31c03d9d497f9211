#pragma once
// The command completion list of the debug server: one command per line of a text file,
// a line that begins with "#" being a comment.
#include <QByteArray>
#include <QString>
#include <QStringList>

// A completion file larger than this is refused; real ones hold a few hundred commands.
constexpr qint64 maxCliCommandsFileSize = 1024 * 1024;

// The entries of the file's content, sorted case-sensitively: each line up to its first
// NUL, from UTF-8; comment lines skipped; blanks around it and every CR and LF removed;
// empty results dropped.
QStringList cliCommandEntries(const QByteArray &content);

// Reads the file whole (at most maxCliCommandsFileSize bytes). False, with the reason
// in *error, when it cannot.
bool readCliCommandsFile(const QString &path, QByteArray *content, QString *error);

struct CliImportResult
{
    bool read = false;      // the chosen file was read; entries hold its commands
    bool copied = false;    // the target now holds the chosen file's content
    QStringList entries;
    QString error;          // why reading or copying failed
};

// Takes the chosen file as the new completion file `target`. The chosen file is read
// before the target is touched, and the target is replaced in one step, so a failed copy
// keeps the old list and choosing the target itself leaves it as it is. A link or a second
// name of another file at the target is replaced, never written through.
CliImportResult importCliCommandsFile(const QString &chosen, const QString &target);
