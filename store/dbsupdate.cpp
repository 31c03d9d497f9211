// Settings version updates: the stored settings version and the steps that bring an
// image's records from one version to the next (one step per firmware start).
#include <stdio.h>
#include <string.h>

#include "store/dbsinternal.h"
#include "store/dbsprint.h"
#include "store/dbstore.h"
#include "store/keyaccess.h"

namespace {

// Keeps a version number in a settings record and brings the stored records one version further
// for each run of SchemaUpdate. The version read selects a single step; the step returns the
// version it reached, or 0 on failure, and a 0 is not stored, so a failed step leaves the version
// as it was. Steps that move or delete records work on flash addresses and keep the index in line
// themselves, while new values go through setKeyValue for its byte order and size check.
const uint16_t keySettingsVersion = 65002;
const uint8_t fixedAttribute = 1;

// Looks for the new record first, so a pending value wins over the committed one. isNew tells the
// caller which of the two index entries belongs to the address; it is false as well when neither
// record exists and the result is negative.
int findNewElseOld(uint16_t key, int type, bool *isNew)
{
    int address = FindNewRecord(DBS_AREA_SETTINGS, key, type);
    *isNew = address >= 0;
    if (address < 0)
        address = FindOldRecord(DBS_AREA_SETTINGS, key, type);
    return address;
}

} // namespace

uint32_t GetSchemaVersion(void)
{
    ClearIndex(DBS_AREA_SETTINGS);
    uint8_t stored[4] = {0, 0, 0, 0};
    // The version is stored in the machine's byte order, not in the big-endian order of
    // setKeyValue, so it has to be read and written through this pair of functions.
    if (ReadValue_UINT(DBS_AREA_SETTINGS, keySettingsVersion, stored, 1) < 1 &&
        ReadValue_UINT(DBS_AREA_SETTINGS, keySettingsVersion, stored, 0) < 1)
        return 0;
    uint32_t version;
    memcpy(&version, stored, 4);
    return version;
}

// Returns the value read back from flash, not the argument, so callers compare the two; 0 means
// failure.
uint32_t SetSchemaVersion(uint32_t version)
{
    if (WriteValue_UINT(DBS_AREA_SETTINGS, keySettingsVersion, fixedAttribute, version) < 0)
        return 0;
    uint8_t stored[4] = {0, 0, 0, 0};
    if (ReadValue_UINT(DBS_AREA_SETTINGS, keySettingsVersion, stored, 1) < 1)
        return 0;
    // The old record goes only after the new one has been written and read back, so a refused
    // write keeps the previous version.
    int old = FindOldRecord(DBS_AREA_SETTINGS, keySettingsVersion, UINT);
    if (old >= 0) {
        DeleteRecordAt(old);
        uint16_t row;
        if (dbsRowOf(DBS_AREA_SETTINGS, keySettingsVersion, &row))
            dbsIndexForget(DBS_AREA_SETTINGS, row, 1);
    }
    uint32_t value;
    memcpy(&value, stored, 4);
    return value;
}

void SchemaUpdate(void)
{
    ClearIndex(DBS_AREA_SETTINGS);
    uint32_t version = GetSchemaVersion();
    DBS_TRACE("Schema version: %d\r\n", int(version));
    if (version == 0) {
        DBS_TRACE("Fix schema version\r\n");
        if (SetSchemaVersion(1) != 1)
            DBS_ERROR("Schema update FAILED!\r\n");
        else
            DBS_TRACE("Schema update REBOOT\r\n");
        return;
    }
    int next;
    switch (version) {
    case 1:
        next = SchemaUpdate_1_to_2();
        break;
    case 2:
        next = SchemaUpdate_2_to_3();
        break;
    case 3:
        next = SchemaUpdate_3_to_4();
        break;
    case 4:
        next = 5;   // the longer GPRS login and password fit the slots they already have
        break;
    default:
        return;
    }
    if (next != 0 && SetSchemaVersion(uint32_t(next)) == uint32_t(next))
        DBS_TRACE("Schema updated. NEW version %d REBOOT\r\n", next);
    else if (next != 0)
        DBS_ERROR("Schema version nr update FAILED!\r\n");
    else
        DBS_ERROR("SCHEMA UPDATE FAILED!!\r\n");
}

int SchemaUpdate_1_to_2(void)
{
    DBS_TRACE("SchemaUpdate_1_to_2\r\n");
    // The records are found by scanning: an index built under the new table would name
    // the slots of the longer class.
    ClearIndex(DBS_AREA_SETTINGS);
    bool allMoved = true;
    for (int list = 0; list < 3; ++list) {
        for (int item = 0; item < 8; ++item) {
            // List 1, item 2 gives 4002 + 100 + 6 = 4108; the keys run from 4002 to 4223.
            uint16_t key = uint16_t(4002 + 100 * list + 3 * item);
            int oldRecord = FindOldRecord(DBS_AREA_SETTINGS, key, STR_28);
            int newRecord = FindNewRecord(DBS_AREA_SETTINGS, key, STR_28);
            int source = newRecord >= 0 ? newRecord : oldRecord;
            if (source < 0)
                continue;
            int destination = FindFreeRecordAddress(DBS_AREA_SETTINGS, STR_60);
            DBS_TRACE("Move key %d - src 0x%08X dst 0x%08X\r\n", key, unsigned(source),
                      unsigned(destination));
            // One failed move does not stop the others, but the step then returns 0 and the
            // version stays 1.
            if (destination < 0 || dbsMoveRecordAs(DBS_AREA_SETTINGS, source, destination, STR_60) != 0)
                allMoved = false;
        }
    }
    return allMoved ? 2 : 0;
}

int SchemaUpdate_2_to_3(void)
{
    DBS_TRACE("SchemaUpdate_2_to_3\r\n");
    if (FindFreeRecordAddress(DBS_AREA_SETTINGS, UINT) < 0)
        return 0;
    uint8_t off = 0;
    // A refused write is a failed step, not version 3.
    return setKeyValue(3007, &off, 1) >= 0 ? 3 : 0;
}

int SchemaUpdate_3_to_4(void)
{
    DBS_TRACE("SchemaUpdate_3_to_4\r\n");
    bool isNew = false;
    int remSrvIp = findNewElseOld(10015, UINT, &isNew);
    char url[65];
    memset(url, 0, sizeof url);
    if (remSrvIp < 0) {
        strcpy(url, "0.0.0.0");
    } else {
        uint8_t stored[4] = {0, 0, 0, 0};
        if (ReadValue_UINT(DBS_AREA_SETTINGS, 10015, stored, isNew ? 1 : 0) < 1)
            return 0;
        snprintf(url, sizeof url, "%u.%u.%u.%u", stored[0], stored[1], stored[2], stored[3]);
    }
    // setKeyValue wants the exact size of the schema row, so the size of the buffer is passed, not
    // the length of the text. Key 10015 is deleted only after this write was accepted.
    if (setKeyValue(10024, url, sizeof url) < 0)
        return 0;
    if (remSrvIp >= 0) {
        DeleteRecordAt(remSrvIp);
        uint16_t row;
        if (dbsRowOf(DBS_AREA_SETTINGS, 10015, &row))
            dbsIndexForget(DBS_AREA_SETTINGS, row, isNew ? 0 : 1);
    }
    uint32_t providerCode = 0;
    uint8_t periodicCheck = 0;
    uint16_t periodicStartTime = 0;
    char periodicTelNr[40];
    char periodicText[48];
    memset(periodicTelNr, 0, sizeof periodicTelNr);
    memset(periodicText, 0, sizeof periodicText);
    strcpy(periodicText, "24 uurs controle");
    if (setKeyValue(9007, &providerCode, 4) < 0 || setKeyValue(1027, &periodicCheck, 1) < 0 ||
        setKeyValue(1028, &periodicStartTime, 2) < 0 ||
        setKeyValue(1029, periodicTelNr, sizeof periodicTelNr) < 0 ||
        setKeyValue(1030, periodicText, sizeof periodicText) < 0)
        return 0;
    return 4;
}

int DeleteKeyOldRecords(int area, uint16_t key, int type)
{
    int deleted = 0;
    // A delete zeroes the record's key, so the next scan finds a further record. At most 10 go in
    // one call, and the first failure ends the loop.
    for (int i = 0; i < 10; ++i) {
        int address = ScanForRecord(area, key, type, 1);
        if (address < 0 || DeleteRecordAt(address) != 0)
            break;
        ++deleted;
    }
    DBS_TRACE("Delete keys REBOOT\r\n");
    return deleted;
}
