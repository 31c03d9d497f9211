#pragma once
// What selecting a discovered unit leads to: the events for the state machine, the
// settings image file to prepare, and whether the unit is one Tarn configures at all.
#include "store/dbstore.h"

#include <QList>
#include <QString>
#include <QUrl>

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

// What selecting a listed unit comes to, known before anything changes.
enum class SelectionOutcome {
    Configure,        // its events go to the state machine, which takes them in WaitSelectKLN only
    ShowOwnPage,      // a foreign unit: the web view shows the unit's own page
    ReopenSockets,    // an editing session is registered: the sockets are re-opened, nothing more
    NoWebAddress,     // a foreign unit whose offer names no usable web address: dropped
    RefusedImageName, // its serial gives no safe settings image name: dropped
};

// A unit whose type names neither "KL" nor "N O " (case-sensitive) is not one of ours.
bool isForeignUnitType(const QString &type);

// The own web page of a foreign unit; empty unless its offer names an IPv4 address and a
// port of 1 to 65535.
QUrl foreignUnitPage(const QString &ip, const QString &port);

// The events and image file for a unit, by its DbStatus bits (the first matching bit of
// 1, 2, 4 decides); in production mode FixedSettingsEmpty comes first in any case.
UnitSelection selectUnit(quint8 dbStatus, bool allowEditFixedSettings, bool productionMode, const QString &serial,
                         const QString &prodSerial);

// A settings image name built from a serial number must stay a plain file name in the
// working folder: letters, digits, blank, "_", "-", "." and no leading "." or blank.
bool isSafeSettingsFileName(const QString &fileName);
