#pragma once
// The provider list: a text file of lines "name,code[,...]" that gives the names of mobile
// network providers by the code the unit's modem reports. Empty fields are dropped before
// the fields are counted, and fields are taken exactly as they stand (no trimming, no
// quoting); a later line replaces an earlier one of the same code.
#include <QMap>
#include <QString>

#include <sys/types.h>
#include <time.h>

// A larger file is not read: no provider list comes near it.
constexpr qint64 maxProviderFileBytes = 1024 * 1024;

// Code to name, from the file at path. A missing or unreadable file gives an empty map and
// the debug line "File not found!"; a line of fewer than two fields is skipped with the debug
// line "Invalid value found on line " and its number, counted from 0.
QMap<QString, QString> readProviderCodes(const QString &path);

// The provider list of one path, read once and read again only when the file changed: the
// file's identity, size and times are compared on every look, which costs one stat.
class ProviderCodeCache
{
public:
    // A file changed within settleMs before it was read may change again without a visible
    // difference in its times (they tick coarsely); until it is that old, every look reads it.
    explicit ProviderCodeCache(const QString &path, int settleMs = 100);

    // The list "providercode.csv" of the working folder, for the whole program. GUI thread
    // only, as everything that uses it.
    static ProviderCodeCache &workingFolderList();

    QMap<QString, QString> names();
    // How often the file was read (a look at a missing file included).
    int reads() const { return m_reads; }

private:
    struct Stamp {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        qint64 size = 0;
        timespec modified{};
        timespec changed{};
        bool operator==(const Stamp &other) const;
    };
    static Stamp stampOf(const QString &path);
    bool settled() const;

    QString m_path;
    qint64 m_settleNs;
    bool m_loaded = false;
    Stamp m_stamp;
    timespec m_readAt{};
    QMap<QString, QString> m_names;
    int m_reads = 0;
};
