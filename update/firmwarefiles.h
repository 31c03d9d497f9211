#pragma once
// The firmware files of a unit's variant in the application-data folder and on the
// download server. The variant ("4G" for a hardware type ending in "I", then up to three
// characters of the special code) becomes part of file names and of a URL path, so only
// letters and digits pass.
#include <QString>

// "4G" when hwtype ends in "I", then the first three characters of swspecial.
QString firmwareVariant(const QString &hwtype, const QString &swspecial);
// Empty, or at most five ASCII letters and digits.
bool isFirmwareVariant(const QString &variant);

// "VersionInfo.txt" and "KL.bin", with variant + "_" in front for a non-empty variant.
QString versionFileName(const QString &variant);
QString imageFileName(const QString &variant);

// The names a firmware package may carry: the version file and the image, standard or of
// a valid non-empty variant.
bool isFirmwarePackageEntryName(const QString &name);
