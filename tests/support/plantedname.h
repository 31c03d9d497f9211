#pragma once
// What may stand at the path of a file the program writes for itself, in place of its own
// file: a symbolic link to another file, or a second (hard) name of it. Tests put one there
// and see that the other file is left as it was.
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

struct PlantedName
{
    const char *name;
    // Puts the link or name of target at path; false when it could not be made.
    bool (*plant)(const QString &target, const QString &path);
};

inline void PrintTo(const PlantedName &planted, std::ostream *out)
{
    *out << planted.name;
}

inline std::vector<PlantedName> plantedNames()
{
    const auto symLink = [](const QString &target, const QString &path) { return QFile::link(target, path); };
    const auto hardLink = [](const QString &target, const QString &path) {
        return ::link(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) == 0;
    };
    return {PlantedName{"symlink", symLink}, PlantedName{"hardlink", hardLink}};
}

inline std::string plantedNameOf(const ::testing::TestParamInfo<PlantedName> &info)
{
    return info.param.name;
}

// Another file with known bytes, in a folder of its own, for a link or a name to be planted of.
class PlantedTarget
{
public:
    PlantedTarget()
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }
    bool plantAt(const PlantedName &planted, const QString &at) const { return planted.plant(path, at); }
    // It holds its own bytes still.
    bool untouched() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && file.readAll() == text;
    }

private:
    const QByteArray text = "someone else's text\n";
    QTemporaryDir dir;
    const QString path = dir.path() + "/precious.txt";
};
