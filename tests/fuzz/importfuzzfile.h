// What the settings-file fuzz programs share: the layout of an input, which is a settings file
// offered for import to a unit in the editing session, and the unit it is offered to.
//
// Byte 0 chooses the unit: bits 0-2 its settings version 1 to 5 (modulo 5), bits 3-5 its
// hardware type (modulo the count, jsonfuzzunit.h), bit 7 the permission to edit the fixed
// settings (the import then goes on whatever the check says). The rest is the file's
// settings area, then its status area (the store keeps nothing else in an image); a file
// is erased flash past the end of the input.
#pragma once

#include "jsonfuzzunit.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

struct ImportFuzzConditions {
    int version;
    unsigned hardware;
    bool allowFixed;
};

const size_t importConditionBytes = 1;
// The image offsets of the areas in the order of the input.
const uint32_t importAreaOffsets[] = {DBS_AREA_SETTINGS * DBS_AREA_SIZE, DBS_AREA_STATUS * DBS_AREA_SIZE};
const size_t importAreaCount = sizeof importAreaOffsets / sizeof importAreaOffsets[0];
const size_t importAreasSize = importAreaCount * DBS_AREA_SIZE;

inline ImportFuzzConditions importConditions(uint8_t byte)
{
    ImportFuzzConditions c;
    c.version = static_cast<int>(byte & 7u) % 5 + 1;
    c.hardware = ((byte >> 3) & 7u) % jsonFuzzHardwareCount;
    c.allowFixed = (byte & 0x80u) != 0;
    return c;
}

inline uint8_t encodeImportConditions(const ImportFuzzConditions &c)
{
    return static_cast<uint8_t>(static_cast<unsigned>(c.version - 1) | (c.hardware << 3) | (c.allowFixed ? 0x80u : 0u));
}

// The areas of an input (size bytes after the conditions) in image order, erased where the
// input ends: areas receives importAreasSize bytes.
inline void importAreasOfInput(const uint8_t *bytes, size_t size, uint8_t *areas)
{
    const size_t taken = size < importAreasSize ? size : importAreasSize;
    memcpy(areas, bytes, taken);
    memset(areas + taken, BOARD_FLASH_ERASED, importAreasSize - taken);
}
