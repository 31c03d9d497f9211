#pragma once
// The simulated unit's settings image: a flash image file in a private temporary folder,
// kept by the store code as a unit keeps its flash. It starts with the configured fixed
// settings, the factory defaults of the configured settings version and the location name.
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
