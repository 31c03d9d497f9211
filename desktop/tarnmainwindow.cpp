#include "desktop/tarnmainwindow.h"

#include "frame/tarnconstants.h"

#include <QDir>
#include <QFile>
#include <QSessionManager>
#include <QStandardPaths>

TarnMainWindow::TarnMainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(mainWindowObjectName);
    initApplDataDir();
    showMaximized();
    raise();
}

TarnMainWindow::~TarnMainWindow() = default;

void TarnMainWindow::initApplDataDir()
{
    applDataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    downloadDir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!QDir(applDataDir).exists() && !QDir().mkpath(applDataDir))
        qCCritical(main_d) << "Error creating dir:" << applDataDir;

    const QString dhcpSrvSource = QDir::currentPath() + "/dhcpsrv.exe";
    if (QFile::exists(dhcpSrvSource))
        QFile::copy(dhcpSrvSource, applDataDir + "/dhcpsrv.exe"); // never overwrites
    else
        qCCritical(main_d) << "Error dhcp server not found:" << dhcpSrvSource;
}

void TarnMainWindow::raiseForSingleApp()
{
    showMaximized();
    raise();
    activateWindow();
}

void TarnMainWindow::slCommitData(QSessionManager &)
{
    if (main_d().isDebugEnabled())
        qCDebug(main_d).noquote() << QStringLiteral("%1::%2():").arg(objectName(), "slCommitData");
}
