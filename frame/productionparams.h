#pragma once
// The production parameter file ("-production_ini"): an ini file with exactly eight
// keys outside any section, one per production parameter.
#include <QByteArray>
#include <QString>

#include <cstdint>

// The production parameters as the unit's fixed settings take them.
struct ProductionFixedValues
{
    uint8_t mac[6] = {};
    QByteArray serial; // UTF-8, without the terminating NUL
    QByteArray hwtype;
    uint16_t vlktype = 0;
    uint8_t hwrevision = 0;
    uint8_t hwmodification = 0;
    QByteArray special;
};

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

    // Text fields of the fixed settings, terminating NUL included.
    static constexpr int serialFieldSize = 13;
    static constexpr int hwtypeFieldSize = 21;
    static constexpr int specialFieldSize = 5;

    // Reads the file; keysFound is the number of keys it holds (0 for a missing or
    // unreadable file). Only a file with exactly eight keys fills the parameters; another
    // leaves why in `error` (missing, unreadable, or the keys it lacks and those it holds
    // beside them). A file that would switch production mode on but holds a value the fixed
    // settings cannot take fills nothing and leaves the reason in `error` too: a unit must
    // never get part of its identity.
    static ProductionParams read(const QString &path, int *keysFound);

    // The values for the fixed settings: a MAC of six hexadecimal bytes, numbers within
    // their field (an empty number is 0), texts that fit their field. False, with the
    // first refused parameter named in *error, for anything else.
    bool fixedValues(ProductionFixedValues *values, QString *error) const;

    // Why the file was refused, in one line; empty when it was not.
    QString error;

    // Production mode needs the MAC address, the hardware type and the serial number.
    bool enablesProductionMode() const;

    // The warning shown when a file does not hold eight keys.
    static QString wrongKeyCountTitle();
    static QString wrongKeyCountText(int keysFound);
    // The warning shown when the values of a file are refused.
    static QString refusedValuesText(const QString &reason);
};
