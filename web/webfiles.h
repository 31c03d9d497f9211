#pragma once
// The web application's own files, served before any REST route. They lie in the web root
// folder of the working folder ("dist" when that folder exists, else "app") and nowhere else:
// the working folder itself holds the units' settings images, the log and other files of
// the program, and none of its own files leaves, whatever its type. Only files of the web
// types below are sent, never a folder, a dot-file, or anything outside the web root: the
// request target must be a plain absolute path without a query, encoded slashes,
// backslashes, NUL or dot segments, and its real path (links followed) must stay in the
// web root. A file is handed out open, to be read as it is sent, never read whole.
#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>

class WebFiles
{
public:
    enum class Outcome {
        NoFile,     // no file of the web application: the REST routes answer
        File,       // body is the file, open, with size bytes to read
        Folder,     // the name is a folder
        Unreadable, // the file exists but cannot be read
    };

    struct Result
    {
        Outcome outcome = Outcome::NoFile;
        QString path; // as looked up, relative to the working folder
        QByteArray contentType;
        std::unique_ptr<QIODevice> body;
        qint64 size = 0;
    };

    // "/dist" when the working folder holds a folder "dist", else "/app"; asked anew for
    // every request.
    static QString webRoot();

    // rawTarget: the request target as the client sent it. webRoot as webRoot() gives it.
    static Result lookUp(const QByteArray &rawTarget, const QString &webRoot);

    // The content type of a file name by its suffix (any case); empty for a file that is
    // no file of the web types.
    static QByteArray contentTypeOf(const QString &fileName);
};
