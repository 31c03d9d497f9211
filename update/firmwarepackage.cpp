/*
 * Unpacks a firmware package in two stages: parsePackage reads all entries into memory, then
 * writePackageEntries filters them by name and writes them. As nothing is written before the whole
 * package has parsed, damage in the last entry leaves the target folder untouched.
 */
#include "update/firmwarepackage.h"

#include "frame/ownfile.h"
#include "update/firmwarefiles.h"

#include <QDebug>
#include <QFile>

namespace {

constexpr int maxNameField = 32; // the name and its NUL lie within the first 32 bytes

bool isAsciiName(const QByteArray &name)
{
    for (const char c : name) {
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

quint32 littleEndian32(const QByteArray &bytes, qint64 at)
{
    quint32 value = 0;
    // Starts at the highest byte: 01 02 00 00 gives 0x201, or 513.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<quint8>(bytes.at(int(at + i)));
    return value;
}

bool writeWhole(const QString &path, const QByteArray &contents)
{
    return OwnFile::replaceWhole(QFile::encodeName(path), contents);
}

} // namespace

bool parsePackage(const QByteArray &bytes, QVector<PackageEntry> *entries, QString *why)
{
    entries->clear();
    const qint64 size = bytes.size();
    qint64 position = 0;
    // An empty file skips the loop and counts as a valid package without entries.
    while (position < size) {
        const QByteArray head = bytes.mid(int(position), maxNameField);
        const int nameLength = head.indexOf('\0');
        // indexOf gives -1 when no NUL lies in the field and 0 when the name is empty, so one test
        // catches both.
        if (nameLength <= 0) {
            *why = QStringLiteral("entry at %1: %2").arg(position).arg(
                nameLength == 0 ? QStringLiteral("empty name") : QStringLiteral("no name end within 32 bytes"));
            return false;
        }
        const QByteArray name = head.left(nameLength);
        if (!isAsciiName(name)) {
            *why = QStringLiteral("entry at %1: name is not ASCII").arg(position);
            return false;
        }
        const qint64 lengthAt = position + nameLength + 1;
        if (size - lengthAt < 4) {
            *why = QStringLiteral("entry %1: length cut off").arg(QString::fromLatin1(name));
            return false;
        }
        // Held in 64 bits, a length above the int range stays positive and fails the test below
        // instead of wrapping.
        const qint64 length = littleEndian32(bytes, lengthAt);
        const qint64 contentsAt = lengthAt + 4;
        // Once this has passed, length fits within the array, which makes the cast to int below
        // lossless.
        if (length > size - contentsAt) {
            *why = QStringLiteral("entry %1: %2 bytes announced, %3 left")
                       .arg(QString::fromLatin1(name))
                       .arg(length)
                       .arg(size - contentsAt);
            return false;
        }
        entries->append({QString::fromLatin1(name), bytes.mid(int(contentsAt), int(length))});
        // For "KL.bin" at 0 with 100 bytes, the length is at 7, the contents at 11 and the next
        // entry at 111.
        position = contentsAt + length;
    }
    return true;
}

bool unpackPackageFile(const QString &packagePath, const QString &targetDir)
{
    QFile package(packagePath);
    if (!package.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Could not open file" << packagePath;
        return false;
    }
    qDebug().noquote() << "Succesfully opened swpack";
    const QByteArray bytes = package.readAll();
    package.close();

    QVector<PackageEntry> entries;
    QString why;
    // A failed parse may leave the entries before the fault in the list; they are dropped here.
    if (!parsePackage(bytes, &entries, &why)) {
        qWarning().noquote() << "Malformed package" << packagePath << why << "- nothing unpacked";
        return false;
    }
    writePackageEntries(entries, targetDir);
    // True means the package was well formed; skipped or unwritable entries show only in the log.
    return true;
}

void writePackageEntries(const QVector<PackageEntry> &entries, const QString &targetDir)
{
    for (const PackageEntry &entry : entries) {
        qDebug().noquote() << entry.name;
        // Only the firmware files belong in a package; anything else could replace other
        // files of the application-data folder.
        if (!isFirmwarePackageEntryName(entry.name)) {
            // One unknown name does not stop the rest. Accepted names hold no "/", so the path
            // below stays directly in targetDir.
            qWarning().noquote() << "Unknown package entry, not written:" << entry.name;
            continue;
        }
        if (!writeWhole(targetDir + QLatin1Char('/') + entry.name, entry.contents))
            qWarning().noquote() << "Could not write file, ignore..." << entry.name;
    }
}
