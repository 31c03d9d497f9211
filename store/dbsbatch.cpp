// Writes in ordered steps: the changes of a commit or a garbage collection are gathered in
// the image's RAM copy and each step is written with one write per sector it touches.
#include <algorithm>
#include <string.h>

#include "store/boardflash.h"
#include "store/dbsinternal.h"
#include "store/dbsprint.h"
#include "store/dbstore.h"

namespace {

// Stages every item, then writes the step; false when staging or writing failed.
template <typename Stage>
bool writeStep(int count, Stage stage)
{
    bool staged = true;
    for (int i = 0; i < count; ++i)
        staged = stage(i) && staged;
    bool written = Board_Flash_WriteStagedSectors() != 0;
    return staged && written;
}

} // namespace

bool dbsRetireRecords(int *addresses, int count)
{
    std::sort(addresses, addresses + count);
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (addresses[i] >= 0 && (n == 0 || addresses[n - 1] != addresses[i]))
            addresses[n++] = addresses[i];
    if (n == 0)
        return true;
    const uint8_t zero = 0;
    bool keysCleared = writeStep(n, [addresses, &zero](int i) {
        return Board_Flash_StageData(uint32_t(addresses[i]) + 3, &zero, 1) != 0;
    });
    if (!keysCleared)
        return false;
    return writeStep(n, [addresses](int i) {
        uint8_t header[DBS_HEADER_SIZE];
        dbsReadHeader(addresses[i], header);
        uint8_t deleted[DBS_HEADER_SIZE] = {uint8_t(dbsHeaderClass(header) << DBS_HDR_CLASS_SHIFT), 0, 0, 0};
        return Board_Flash_StageData(uint32_t(addresses[i]), deleted, DBS_HEADER_SIZE) != 0;
    });
}

bool dbsPlaceCopies(DbsCopy *copies, int count)
{
    for (int i = 0; i < count; ++i)
        copies[i].placed = false;
    // Bodies first: a slot whose header is still erased reads as free whatever its body holds.
    bool bodies = writeStep(count, [copies](int i) {
        const DbsCopy &c = copies[i];
        return Board_Flash_StageData(uint32_t(c.destination) + DBS_HEADER_SIZE, c.slot + DBS_HEADER_SIZE,
                                     uint32_t(c.size) - DBS_HEADER_SIZE) != 0;
    });
    if (!bodies)
        return false;
    bool headers = writeStep(count, [copies](int i) {
        const DbsCopy &c = copies[i];
        return Board_Flash_StageData(uint32_t(c.destination), c.slot, DBS_HEADER_SIZE) != 0;
    });
    if (!headers)
        return false;
    for (int i = 0; i < count; ++i) {
        copies[i].placed = RecordHasValidCRC(copies[i].destination) != 0;
        if (!copies[i].placed)
            DBS_ERROR("Error (MoveRecord) copy is invalid\r\n");
    }
    return true;
}
