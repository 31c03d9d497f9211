#pragma once
// The simulated unit's settings image: a flash image file in a private temporary folder,
// kept by the store code as a unit keeps its flash. It starts with the configured fixed
// settings, the factory defaults of the configured settings version, the location name and,
// when configured, a login password.
#include "simunitconfig.h"

#include <QString>
#include <QTemporaryDir>

class SimUnitImage
{
public:
    // Creates and fills the image and installs the schema table of the settings version.
    // False and *error when any step fails.
    bool create(const SimUnitConfig &config, QString *error);
    QString path() const { return imagePath; }

private:
    QTemporaryDir dir;
    QString imagePath;
};

// The login password (pwdLogin) of the open image in its stored form: the text zero-padded
// and scrambled. False when the text is too long or the write fails.
bool storeLoginPassword(const QString &text);
// Twelve zero bytes, as the factory settings leave the field: no password.
bool clearLoginPassword();
// True when the image holds exactly the stored form of this password.
bool loginPasswordIs(const QString &text);
