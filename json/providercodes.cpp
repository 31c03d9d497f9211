#include "json/providercodes.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>

#include <sys/stat.h>

namespace {

qint64 nanoseconds(const timespec &t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool operator==(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The list is optional and named relatively: the message says where it was looked for.
void reportMissing(const QString &path)
{
    qDebug().noquote() << "File not found!" << QFileInfo(path).absoluteFilePath();
}

} // namespace

QMap<QString, QString> readProviderCodes(const QString &path)
{
    QMap<QString, QString> names;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reportMissing(path);
        return names;
    }
    const QByteArray content = file.read(maxProviderFileBytes + 1);
    if (content.size() > maxProviderFileBytes) {
        qDebug() << "File too large!" << path;
        return names;
    }

    QList<QByteArray> lines = content.split('\n');
    if (content.endsWith('\n'))
        lines.removeLast();  // the end of the last line, not a line of its own
    int lineNr = 0;
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QStringList fields = QString::fromUtf8(line).split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (fields.size() < 2)
            qDebug() << "Invalid value found on line " << lineNr;
        else
            names.insert(fields.at(1), fields.at(0));
        ++lineNr;
    }
    return names;
}

ProviderCodeCache::ProviderCodeCache(const QString &path, int settleMs)
    : m_path(path)
    , m_settleNs(qint64(settleMs) * 1000000)
{
}

ProviderCodeCache &ProviderCodeCache::workingFolderList()
{
    static ProviderCodeCache list(QStringLiteral("./providercode.csv"));
    return list;
}

bool ProviderCodeCache::Stamp::operator==(const Stamp &other) const
{
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
           modified == other.modified && changed == other.changed;
}

ProviderCodeCache::Stamp ProviderCodeCache::stampOf(const QString &path)
{
    Stamp stamp;
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modified = info.st_mtim;
    stamp.changed = info.st_ctim;
    return stamp;
}

bool ProviderCodeCache::settled() const
{
    if (!m_stamp.exists)
        return true;
    const qint64 readAt = nanoseconds(m_readAt);
    return nanoseconds(m_stamp.modified) + m_settleNs < readAt && nanoseconds(m_stamp.changed) + m_settleNs < readAt;
}

QMap<QString, QString> ProviderCodeCache::names()
{
    const Stamp stamp = stampOf(m_path);
    if (m_loaded && stamp == m_stamp && settled())
        return m_names;

    // The time of the read is taken before the read: a change during it then counts as
    // unsettled and is read again at the next look.
    clock_gettime(CLOCK_REALTIME, &m_readAt);
    if (stamp.exists) {
        m_names = readProviderCodes(m_path);
    } else {
        if (!m_loaded || m_stamp.exists)
            reportMissing(m_path);  // once for each time the file goes missing
        m_names.clear();
    }
    m_stamp = stamp;
    m_loaded = true;
    ++m_reads;
    return m_names;
}
