/*
 * Works out what a selection leads to from its arguments alone; nothing here posts an event or
 * touches a file. The session first sorts out foreign units, then checks the image name from
 * selectUnit with isSafeSettingsFileName, and only then posts the events in list order and opens
 * the image.
 */
#include "session/unitselection.h"

#include "frame/tarnconstants.h"

#include <QHostAddress>
#include <QRegularExpression>

bool isForeignUnitType(const QString &type)
{
    // The session fills an empty type with "N O Type", so a unit that offers no type is not
    // foreign.
    return !type.contains(QLatin1String("KL")) && !type.contains(QLatin1String("N O "));
}

QUrl foreignUnitPage(const QString &ip, const QString &port)
{
    bool portOk = false;
    const int portNumber = port.toInt(&portOk);
    if (QHostAddress(ip).protocol() != QAbstractSocket::IPv4Protocol || !portOk || portNumber < 1 || portNumber > 65535)
        return QUrl();
    // The port is written from the parsed number: "0080" gives 80.
    return QUrl(QStringLiteral("http://%1:%2").arg(ip).arg(portNumber));
}

UnitSelection selectUnit(quint8 dbStatus, bool allowEdit, bool productionMode, const QString &serial,
                         const QString &prodSerial)
{
    const QString ext = QStringLiteral(".kls");
    UnitSelection s;
    if (productionMode) {
        // With status 2 a SettingsEmpty or KlSelected event follows this one, and the unit's own
        // serial replaces the file name.
        s.events << SelectionEvent{FixedSettingsEmpty, true};
        s.settingsFile = prodSerial + ext;
    }

    // The order ranks the bits: status 6 is handled as empty settings, not as corrupt flash.
    if (dbStatus & DbFixedSettingsEmpty) {
        if (allowEdit) {
            s.events << SelectionEvent{KlSelected, false};
            s.settingsFile = serial + ext;
        } else if (productionMode) {
            s.events << SelectionEvent{FixedSettingsEmpty, true};
            s.settingsFile = prodSerial + ext;
            s.hideWindow = true;
        } else {
            s.events << SelectionEvent{FixedSettingsEmpty, true} << SelectionEvent{KlSelected, false};
            s.settingsFile = QStringLiteral("Empty-Serial") + ext;
            s.productionParamsExpected = true;
        }
    } else if (dbStatus & DbSettingsEmpty) {
        s.events << SelectionEvent{allowEdit ? KlSelected : SettingsEmpty, false};
        s.settingsFile = serial + ext;
    } else if (dbStatus & DbFlashCorrupt) {
        s.events << SelectionEvent{allowEdit ? KlSelected : KlSelect_FlashCorrupt, false};
        s.settingsFile = serial + ext;
    } else {
        s.events << SelectionEvent{KlSelected, false};
        s.settingsFile = serial + ext;
    }
    return s;
}

bool isSafeSettingsFileName(const QString &fileName)
{
    // At most 64 characters may precede ".kls"; an empty serial leaves just ".kls" and is refused.
    // \z, unlike $, also rejects a trailing line break.
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z0-9_-][A-Za-z0-9 _.-]{0,63}\\.kls\\z"));
    return pattern.match(fileName).hasMatch();
}
