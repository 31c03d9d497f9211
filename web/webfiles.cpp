#include "web/webfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

struct WebFileType
{
    const char *suffix;
    const char *contentType;
};

// Read byte for byte, except the types whose name holds "text", which are read in text
// mode (every CR dropped, so CR LF becomes LF) as the web application has always received
// them.
const WebFileType webFileTypes[] = {
    {"html", "text/html; charset=\"ISO-8859-1\""},
    {"htm", "text/html; charset=\"ISO-8859-1\""},
    {"css", "text/css"},
    {"js", "application/javascript"},
    {"png", "image/png"},
    {"gif", "image/gif"},
    {"ico", "image/x-icon"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"svg", "image/svg+xml"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"json", "application/json"},
    {"map", "application/json"},
};

const WebFileType *typeOf(const QString &fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return nullptr;
    const QString suffix = fileName.mid(dot + 1).toLower();
    for (const WebFileType &type : webFileTypes) {
        if (suffix == QLatin1String(type.suffix))
            return &type;
    }
    return nullptr;
}

// The path segments of a request target that may name a file, or an empty list.
QStringList fileSegments(const QByteArray &rawTarget)
{
    // A query or fragment is no part of a file name; "//" would begin an authority.
    if (!rawTarget.startsWith('/') || rawTarget.startsWith("//") || rawTarget.contains('?') || rawTarget.contains('#'))
        return {};
    const QByteArray lower = rawTarget.toLower();
    if (lower.contains("%2f") || lower.contains("%5c") || lower.contains("%00"))
        return {};
    const QByteArray decoded = QByteArray::fromPercentEncoding(rawTarget == "/" ? QByteArray("/index.html") : rawTarget);
    for (const char c : decoded) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '\\')
            return {};
    }
    const QString path = QString::fromUtf8(decoded);
    if (path.toUtf8() != decoded)
        return {}; // no valid UTF-8
    const QStringList segments = path.mid(1).split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        if (segment.isEmpty() || segment.startsWith(QLatin1Char('.')))
            return {}; // "//", ".", "..", dot-files
    }
    return segments;
}

bool liesIn(const QFileInfo &file, const QString &folder)
{
    const QString root = QDir(folder).canonicalPath();
    const QString real = file.canonicalFilePath();
    return !root.isEmpty() && !real.isEmpty() && real.startsWith(root + QLatin1Char('/'));
}

// The bytes a file gives in text mode, read from its start; -1 when it cannot be read.
// The file is left at its start.
qint64 textSize(QIODevice &file)
{
    qint64 size = 0;
    for (;;) {
        const QByteArray piece = file.read(64 * 1024);
        if (piece.isEmpty())
            break;
        size += piece.size();
    }
    if (!file.atEnd() || !file.reset())
        return -1;
    return size;
}

WebFiles::Result openFile(const QString &path, const WebFileType &type)
{
    WebFiles::Result result;
    result.path = path;
    result.contentType = type.contentType;
    if (QFileInfo(path).isDir()) {
        result.outcome = WebFiles::Outcome::Folder;
        return result;
    }
    // Sent as the client takes it: a few pieces of it are held at a time, however large
    // it is and however many clients fetch it.
    auto file = std::make_unique<QFile>(path);
    const bool text = result.contentType.contains("text");
    QIODevice::OpenMode mode = QIODevice::ReadOnly | QIODevice::Unbuffered;
    if (text)
        mode |= QIODevice::Text;
    if (!file->open(mode)) {
        result.outcome = WebFiles::Outcome::Unreadable;
        return result;
    }
    result.size = text ? textSize(*file) : file->size();
    if (result.size < 0 || file->error() != QFileDevice::NoError) {
        result.outcome = WebFiles::Outcome::Unreadable;
        return result;
    }
    result.outcome = WebFiles::Outcome::File;
    result.body = std::move(file);
    return result;
}

} // namespace

QString WebFiles::webRoot()
{
    return QFileInfo(QStringLiteral("dist")).isDir() ? QStringLiteral("/dist") : QStringLiteral("/app");
}

QByteArray WebFiles::contentTypeOf(const QString &fileName)
{
    const WebFileType *type = typeOf(fileName);
    return type ? QByteArray(type->contentType) : QByteArray();
}

WebFiles::Result WebFiles::lookUp(const QByteArray &rawTarget, const QString &webRoot)
{
    Result none;
    const QStringList segments = fileSegments(rawTarget);
    if (segments.isEmpty())
        return none;
    const QString rootFolder = webRoot.mid(1);
    none.path = rootFolder + QLatin1Char('/') + segments.join(QLatin1Char('/'));
    const WebFileType *type = typeOf(segments.last());
    const QFileInfo info(none.path);
    if (type && info.exists() && liesIn(info, rootFolder))
        return openFile(none.path, *type);
    return none;
}
