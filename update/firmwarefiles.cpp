/*
 * Builds a variant from a unit's data, checks it, and turns it into file names;
 * isFirmwarePackageEntryName goes the other way and takes a name apart. firmwareVariant does not
 * check its characters, so isFirmwareVariant has to be asked before the result is used in a path.
 */
#include "update/firmwarefiles.h"

namespace {

constexpr int maxVariantLength = 5; // "4G" and three characters of the special code
const QString versionFile = QStringLiteral("VersionInfo.txt");
const QString imageFile = QStringLiteral("KL.bin");

QString withVariant(const QString &variant, const QString &name)
{
    return variant.isEmpty() ? name : variant + QLatin1Char('_') + name;
}

} // namespace

QString firmwareVariant(const QString &hwtype, const QString &swspecial)
{
    QString variant = hwtype.endsWith(QLatin1Char('I')) ? QStringLiteral("4G") : QString();
    // A type ending in "I" with the special code "ABCD" gives "4GABC", the longest variant
    // possible.
    return variant + swspecial.left(3);
}

bool isFirmwareVariant(const QString &variant)
{
    if (variant.size() > maxVariantLength)
        return false;
    for (const QChar c : variant) {
        const ushort u = c.unicode();
        // Explicit ranges keep out non-ASCII letters, which QChar::isLetterOrNumber would accept.
        const bool alnum = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
        if (!alnum)
            return false;
    }
    return true;
}

QString versionFileName(const QString &variant)
{
    return withVariant(variant, versionFile);
}

QString imageFileName(const QString &variant)
{
    return withVariant(variant, imageFile);
}

bool isFirmwarePackageEntryName(const QString &name)
{
    for (const QString &file : {versionFile, imageFile}) {
        if (name == file)
            return true;
        const QString suffix = QLatin1Char('_') + file;
        if (name.endsWith(suffix)) {
            const QString variant = name.left(name.size() - suffix.size());
            // "AB_KL.bin" leaves "AB" and passes; "_KL.bin" leaves nothing and is refused.
            return !variant.isEmpty() && isFirmwareVariant(variant);
        }
    }
    return false;
}
