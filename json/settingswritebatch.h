#pragma once
// The writes of one accepted request body, made only once the whole body has been checked,
// so that a refused body leaves the store as it was.
#include "schemas/schemaentry.h"

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

class SettingsWriteBatch
{
public:
    // bytes: the value in the row's size, integers in host byte order, texts NUL-padded.
    // A later value of the same key replaces the earlier one.
    void add(const SchemaEntry &row, const QByteArray &bytes);
    bool isEmpty() const { return m_writes.isEmpty(); }
    bool contains(quint16 key) const;

    // Writes every value (not committed). When the store refuses one, the values written
    // before it are put back as they were and false is returned.
    bool apply();

private:
    struct Write {
        quint16 key;
        quint8 type;
        QByteArray bytes;
    };
    struct Prior {
        bool stored;
        QByteArray bytes;
    };

    // Puts back the values before the first priors.size() writes.
    void restore(const QVector<Prior> &priors) const;

    QVector<Write> m_writes;
};

// An integer in host byte order, in the row's size (1, 2 or 4 bytes).
QByteArray numberBytes(const SchemaEntry &row, qint64 value);
// A text's UTF-8 bytes, NUL-padded to the row's size (the caller checked that it fits).
QByteArray textBytes(const SchemaEntry &row, const QString &text);
