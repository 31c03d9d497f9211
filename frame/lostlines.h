#pragma once
// Lines a file could not take, counted from the first until it takes lines again: the loss
// is said when it begins, and with its count once the file can hold that word.
#include <QString>
#include <QtGlobal>

class LostLines
{
public:
    // Counts lines lost for the reason given; true when they begin a loss.
    bool add(qint64 lines, const QString &reason)
    {
        why = reason;
        lost += lines;
        return lost == lines;
    }
    qint64 count() const { return lost; }
    QString reason() const { return why; }
    // The count so far; the loss has ended.
    qint64 take()
    {
        const qint64 lines = lost;
        lost = 0;
        return lines;
    }

private:
    qint64 lost = 0;
    QString why;
};
