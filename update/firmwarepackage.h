#pragma once
// The firmware package "klpack.fw": entries from offset 0 to the end of the file, each a
// file name (1 to 31 ASCII characters), a NUL, the 32-bit little-endian length L and L
// bytes of contents.
#include <QByteArray>
#include <QString>
#include <QVector>

struct PackageEntry
{
    QString name;
    QByteArray contents;
};

// Reads every entry. False, with why, when the bytes are not a whole package: a name that
// is empty, not ASCII or without its NUL in the first 32 bytes, or a length that runs past
// the end.
bool parsePackage(const QByteArray &bytes, QVector<PackageEntry> *entries, QString *why);

// Splits the package file into its files in targetDir, each written whole or not at all; a
// link or a second name of another file at an entry's path is replaced, never written through.
// An entry that is not a firmware file (isFirmwarePackageEntryName), or whose file cannot
// be written, is skipped. False, with nothing written, when the package cannot be read or is malformed.
bool unpackPackageFile(const QString &packagePath, const QString &targetDir);
// Writes the entries that are firmware files into targetDir, as unpackPackageFile does.
void writePackageEntries(const QVector<PackageEntry> &entries, const QString &targetDir);
