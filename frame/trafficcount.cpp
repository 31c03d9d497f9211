/*
 * Running counts move to the due pair when a line is due, then start again at zero.
 */
#include "frame/trafficcount.h"

#include <utility>

bool TrafficCount::add(qint64 size)
{
    ++countedPieces;
    countedBytes += size;
    if (sinceLine.isValid() && sinceLine.elapsed() < 1000)
        return false;
    sinceLine.start();
    duePieces = std::exchange(countedPieces, 0);
    dueBytes = std::exchange(countedBytes, 0);
    return true;
}
