#pragma once
// The version file "VersionInfo.txt" of the download server: text lines, each read up to
// its first NUL. A firmware line holds "KL.bin": image name ":" key "=" firmware version
// [":" MD5]. A tool line holds "Tarn" and has exactly two fields: installer name ":" key
// "=" tool version. Other lines, and lines without their fields, are ignored.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

struct FirmwareLine
{
    QString imageName;
    QString version; // such as "KL-1.6.5"
    QString md5;     // empty unless the line has exactly three fields
};

struct ToolLine
{
    QString installerFile;
    QString version; // such as "1.2.21.0"
};

std::optional<FirmwareLine> parseFirmwareLine(const QString &line);
std::optional<ToolLine> parseToolLine(const QString &line);

// What the check takes from the file: the last line of each kind wins.
struct VersionInfo
{
    QString binVersion;
    QString newToolVersion;
    QString installerFile;
};

// The largest version file read; it holds a few lines.
constexpr qint64 maxVersionFileSize = 1024 * 1024;

// Reads the file at path. False, with info left empty, when it is missing, unreadable or
// larger than maxVersionFileSize.
bool readVersionInfoFile(const QString &path, VersionInfo *info);

// What the file's bytes say (at most maxVersionFileSize of them are read).
VersionInfo parseVersionInfo(const QByteArray &bytes);
// The file's lines, each cut at its first NUL and trimmed (a line may end in CR LF).
QStringList versionFileLines(const QByteArray &bytes);
