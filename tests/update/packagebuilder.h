#pragma once
// Builds firmware package entries for the tests: name, NUL, 32-bit little-endian length,
// contents.
#include <QByteArray>
#include <QtEndian>

inline QByteArray packageEntry(const QByteArray &name, const QByteArray &contents)
{
    QByteArray length(4, '\0');
    qToLittleEndian<quint32>(quint32(contents.size()), length.data());
    return name + '\0' + length + contents;
}
