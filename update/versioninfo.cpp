/*
 * Turns the version file's bytes into the firmware version, tool version and installer name.
 * versionFileLines cuts the bytes into clean text lines, and parseVersionInfo offers each line to
 * both line parsers, which return nothing for a line that does not fit.
 */
#include "update/versioninfo.h"

#include <QFile>
#include <QStringList>

namespace {

// The value after "=" of a "key=value" field; nothing when there is no "=".
std::optional<QString> keyedValue(const QString &field)
{
    // Only the piece between the first and second "=" is kept: "v=1=2" gives "1", and "v=" gives
    // an empty value, not nothing.
    const QStringList pieces = field.split(QLatin1Char('='));
    if (pieces.size() < 2)
        return std::nullopt;
    return pieces.at(1);
}

} // namespace

std::optional<FirmwareLine> parseFirmwareLine(const QString &line)
{
    if (!line.contains(QLatin1String("KL.bin")))
        return std::nullopt;
    const QStringList fields = line.split(QLatin1Char(':'));
    if (fields.size() < 2)
        return std::nullopt;
    const std::optional<QString> version = keyedValue(fields.at(1));
    if (!version)
        return std::nullopt;
    // With four or more fields the line still counts, but its MD5 is left empty.
    return FirmwareLine{fields.at(0), *version, fields.size() == 3 ? fields.at(2) : QString()};
}

std::optional<ToolLine> parseToolLine(const QString &line)
{
    if (!line.contains(QLatin1String("Tarn")))
        return std::nullopt;
    const QStringList fields = line.split(QLatin1Char(':'));
    if (fields.size() != 2)
        return std::nullopt;
    const std::optional<QString> version = keyedValue(fields.at(1));
    if (!version)
        return std::nullopt;
    return ToolLine{fields.at(0), *version};
}

bool readVersionInfoFile(const QString &path, VersionInfo *info)
{
    *info = VersionInfo();
    QFile file(path);
    if (!file.exists() || file.size() > maxVersionFileSize || !file.open(QIODevice::ReadOnly))
        return false;
    *info = parseVersionInfo(file.read(maxVersionFileSize));
    return true;
}

VersionInfo parseVersionInfo(const QByteArray &bytes)
{
    VersionInfo info;
    for (const QString &line : versionFileLines(bytes)) {
        // The two tests are independent, so a two-field line holding both "KL.bin" and "Tarn" sets
        // both kinds. A later line with an empty value also replaces an earlier version.
        if (const auto firmware = parseFirmwareLine(line))
            info.binVersion = firmware->version;
        if (const auto tool = parseToolLine(line)) {
            info.newToolVersion = tool->version;
            info.installerFile = tool->installerFile;
        }
    }
    return info;
}

QStringList versionFileLines(const QByteArray &bytes)
{
    QStringList lines;
    // The size cap applies before splitting, so a last line crossing it is cut short.
    for (QByteArray raw : bytes.left(int(maxVersionFileSize)).split('\n')) {
        const int nul = raw.indexOf('\0');
        if (nul >= 0)
            raw.truncate(nul);
        // Lines may end in CR LF.
        lines << QString::fromUtf8(raw).trimmed();
    }
    return lines;
}
