#pragma once
// The settings of the open image as they stand, taken before a change that may still be
// refused after it has written into the store, and put back when it is.
#include <QByteArray>
#include <QVector>

#include <cstdint>

class StoreSnapshot
{
public:
    // Takes the newest value of every key of the installed table from first to last.
    static StoreSnapshot take(uint16_t first = 0, uint16_t last = UINT16_MAX);
    // Writes back every key whose newest value differs from the snapshot and commits; true
    // when nothing differed or every write was taken.
    bool restore() const;

private:
    struct Value
    {
        uint16_t key;
        bool stored;
        QByteArray bytes;
    };
    QVector<Value> values;
};
