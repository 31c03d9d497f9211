#pragma once
// The firmware files of the application-data folder as the publisher signed them. The
// version file names the image's MD5 checksum, so a version file that passes binds the
// image too. It passes with its own signature beside it ("<name>.sig", when it travelled
// alone), or as an entry of the firmware package "klpack.fw" that passes with
// "klpack.fw.sig". A file placed there by hand goes through the same check.
#include "update/firmwarepackage.h"

#include <QByteArray>
#include <QString>
#include <QVector>

class SignatureCheck;

extern const QString firmwarePackageFileName; // "klpack.fw"

// The entries of the package in dir when it and its signature are valid; otherwise false
// with why (nothing of an invalid package is returned).
bool readSignedPackage(const QString &dir, SignatureCheck &check, QVector<PackageEntry> *entries, QString *why);

struct SignedVersionFile
{
    enum class Outcome {
        Verified,    // bytes hold what the publisher signed
        Missing,     // neither the file nor a package entry of that name is there
        NotVerified  // there is one, but no valid signature over it: why says what failed
    };
    Outcome outcome = Outcome::Missing;
    QByteArray bytes;
    QString why;
};

// The version file `name` of dir: the file with a valid signature of its own, else the
// entry of a valid signed package.
SignedVersionFile readSignedVersionFile(const QString &dir, const QString &name, SignatureCheck &check);
