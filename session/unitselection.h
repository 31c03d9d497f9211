#pragma once
// What selecting a discovered unit leads to: the events for the state machine, the
// settings image file to prepare, and whether the unit is one Tarn configures at all.
#include "store/dbstore.h"

#include <QList>
#include <QString>

struct SelectionEvent
{
    QString name;
    bool withAddress = false; // the event carries the unit's IP address
};

struct UnitSelection
{
    QList<SelectionEvent> events; // in posting order
    QString settingsFile;         // image file name in the working folder
    bool hideWindow = false;
    // A blank unit outside production mode: logged as an error before KlSelected.
    bool productionParamsExpected = false;
};

// DbStatus bits of a unit's offer, as the settings store defines them.
enum : quint8 {
    DbFixedSettingsEmpty = DBS_STATUS_FIXED_EMPTY,
    DbSettingsEmpty = DBS_STATUS_SETTINGS_EMPTY,
    DbFlashCorrupt = DBS_STATUS_FLASH_CORRUPT
};

// A unit whose type names neither "KL" nor "N O " (case-sensitive) is not one of ours.
bool isForeignUnitType(const QString &type);

// The events and image file for a unit, by its DbStatus bits (the first matching bit of
// 1, 2, 4 decides); in production mode FixedSettingsEmpty comes first in any case.
UnitSelection selectUnit(quint8 dbStatus, bool allowEditFixedSettings, bool productionMode, const QString &serial,
                         const QString &prodSerial);

// A settings image name built from a serial number must stay a plain file name in the
// working folder: letters, digits, blank, "_", "-", "." and no leading "." or blank.
bool isSafeSettingsFileName(const QString &fileName);
