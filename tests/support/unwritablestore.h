#pragma once
// The settings store of this test process made one that can be neither read nor written
// while the object lives, as a read-only or full config folder is to a program run as root
// (which file modes do not stop): every write of it fails as such a folder makes it fail.
// A view of it lives meanwhile, as one lives in the programs for their whole run.
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace tarntest {

class UnwritableStore
{
public:
    UnwritableStore()
    {
        point(QStringLiteral("/dev/null"));
        view = std::make_unique<QSettings>();
    }
    ~UnwritableStore()
    {
        view.reset();
        point(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
    UnwritableStore(const UnwritableStore &) = delete;
    UnwritableStore &operator=(const UnwritableStore &) = delete;

private:
    std::unique_ptr<QSettings> view;

    static void point(const QString &folder)
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    }
};

} // namespace tarntest
