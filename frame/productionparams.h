#pragma once
// The production parameter file ("-production_ini"): an ini file with exactly eight
// keys outside any section, one per production parameter.
#include <QString>

struct ProductionParams
{
    static constexpr int expectedKeyCount = 8;

    QString macAddress;
    QString serial;
    QString hwtype;
    QString vlktype;
    QString hwrevision;
    QString hwmodification;
    QString special;
    QString customSettings;

    // Reads the file; keysFound is the number of keys it holds (0 for a missing or
    // unreadable file). Only a file with exactly eight keys fills the parameters.
    static ProductionParams read(const QString &path, int *keysFound);

    // Production mode needs the MAC address, the hardware type and the serial number.
    bool enablesProductionMode() const;

    // The warning shown when a file does not hold eight keys.
    static QString wrongKeyCountTitle();
    static QString wrongKeyCountText(int keysFound);
};
