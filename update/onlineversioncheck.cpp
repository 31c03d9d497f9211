/*
 * Runs the update check as a chain of downloads: the signal of one download starts the next step,
 * and the event loop runs in between. Version data passes from the signed version file into the
 * version fields, from there into pendingInstaller and pendingVersion, and so into the question to
 * the user. Checks can overlap, so readingVersionInfo, installerDownload and offering keep one
 * from reading or offering while another does. manualVersionCheck decides whether the About box is
 * opened with the outcome.
 */
#include "update/onlineversioncheck.h"

#include "frame/tarnconstants.h"
#include "update/firmwarepackage.h"
#include "update/installercopy.h"
#include "update/installerlauncher.h"
#include "update/qvlkdownloadfile.h"
#include "update/signedfirmware.h"
#include "update/updatefilenames.h"
#include "update/versioncheckui.h"
#include "update/versioninfo.h"
#include "update/versionnumber.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The texts are the main window's: they belong to its translation context.
QString windowText(const char *text)
{
    return QCoreApplication::translate("TarnMainWindow", text);
}

QStringList versionParts(const QString &version)
{
    // "1.10.2" becomes "1", "10" and "2", the list form that compareVersions takes.
    return version.split(QLatin1Char('.'));
}

} // namespace

OnlineVersionCheck::OnlineVersionCheck(const CommandLineOptions &commandLine, QString applData, QString downloads,
                                       VersionCheckUi *versionCheckUi, InstallerLauncher *installerLauncher,
                                       QObject *parent)
    : QObject(parent)
    , applDataDir(std::move(applData))
    , downloadDir(std::move(downloads))
    , runningVersion(programVersion)
    , options(commandLine)
    , ui(versionCheckUi)
    , launcher(installerLauncher)
{
    // Tested in debug builds only; both pointers are used later without a null test.
    Q_ASSERT(ui && launcher);
}

QString OnlineVersionCheck::logPrefix(const char *method) const
{
    // The check speaks for the main window in the log.
    return QStringLiteral("%1::%2():").arg(mainWindowObjectName, QLatin1String(method));
}

QString OnlineVersionCheck::signatureFileName(const QString &installer)
{
    // The leading :: picks the free function of the same name; without it the method would call
    // itself.
    return ::signatureFileName(installer);
}

QStringList OnlineVersionCheck::downloadFolderFiles(const QString &applDataDir)
{
    // Only the name is taken: the installer was downloaded only after the version file
    // that names it had passed its check.
    VersionInfo info;
    readVersionInfoFile(applDataDir + QLatin1Char('/') + versionInfoFileName, &info);
    // The name comes from a file and ends up in a path, so a name that isDownloadFileName refuses
    // yields an empty list.
    if (!isDownloadFileName(info.installerFile))
        return {};
    return {info.installerFile, signatureFileName(info.installerFile)};
}

QVlkDownloadFile *OnlineVersionCheck::startDownload(const QString &folder, const QString &baseUrl,
                                                    const QString &fileName, const QString &saveAs)
{
    // Owned by the check, so that none outlives the program.
    auto *download = new QVlkDownloadFile(folder, this);
    // The fields must be set before the start, which builds the URL from them. Callers connect to
    // the returned object afterwards; that is early enough, because even a refused URL is reported
    // through the event loop. The object deletes itself after its outcome, so the pointer must not
    // be kept as a plain one.
    download->baseUrl = baseUrl;
    download->fileName = fileName;
    download->saveAs = saveAs;
    download->startDownload();
    return download;
}

void OnlineVersionCheck::startDownloads()
{
    // The later steps read their addresses from this member, so it is set before the probe starts.
    endpoints = DownloadEndpoints::forOptions(options);
    QVlkDownloadFile *probe = startDownload(applDataDir, endpoints.dnldBaseUrl, testDownloadFileName);
    connect(probe, &QVlkDownloadFile::downloadReady, this, &OnlineVersionCheck::slDownloadReady);
    connect(probe, &QVlkDownloadFile::downloadFailed, this, &OnlineVersionCheck::slDownloadFailed);
}

void OnlineVersionCheck::startManualCheck()
{
    // Set before the start, so that a failing probe already finds it. The flag belongs to the
    // object and not to one chain: a check that was already running opens the About box too if it
    // ends first.
    manualVersionCheck = true;
    startDownloads();
}

void OnlineVersionCheck::slDownloadReady()
{
    qCDebug(main_d).noquote() << logPrefix("slDownloadReady");
    if (!endpoints.swDnldUrlGiven) {
        // The requested name is a script with a query, so the file gets a name of its own on disk.
        // Its signature is requested only once the package is complete.
        QVlkDownloadFile *package = startDownload(applDataDir, endpoints.dnldBaseUrl,
                                                  QStringLiteral("archive.php?rootpath=") + swSeriesName,
                                                  firmwarePackageFileName);
        // The package's signature lies in the firmware series folder.
        connect(package, &QVlkDownloadFile::downloadReady, this, [this] { fetchSignature(firmwarePackageFileName); });
        return;
    }
    // Only the version file leads on to the reading; nothing waits for the firmware image
    // requested below.
    QVlkDownloadFile *versionFile = startDownload(applDataDir, endpoints.dnldSwSeriesUrl, versionInfoFileName);
    connect(versionFile, &QVlkDownloadFile::downloadReady, this, [this] { fetchSignature(versionInfoFileName); });
    // Only placed for a later firmware check.
    startDownload(applDataDir, endpoints.dnldSwSeriesUrl, swImageFileName);
}

void OnlineVersionCheck::fetchSignature(const QString &signedFile)
{
    const QString name = ::signatureFileName(signedFile);
    // Both outcomes lead to the reading. Without a signature the read still takes place, so a
    // manual check gets its answer instead of ending silently. The lambda holds its own copy of
    // the name, because it runs after this method has returned.
    QVlkDownloadFile *signature = startDownload(applDataDir, endpoints.dnldSwSeriesUrl, name);
    connect(signature, &QVlkDownloadFile::downloadReady, this, &OnlineVersionCheck::slDownloadVersionInfoReady);
    connect(signature, &QVlkDownloadFile::downloadFailed, this, [this, name] {
        // A signature of an earlier download would not fit the new file.
        QFile::remove(applDataDir + QLatin1Char('/') + name);
        slDownloadVersionInfoReady();
    });
}

void OnlineVersionCheck::slDownloadFailed()
{
    qCDebug(main_d).noquote() << logPrefix("slDownloadFailed");
    // A check at start-up stays silent when the server cannot be reached.
    if (!manualVersionCheck)
        return;
    ui->setAboutToolName(windowText("No internet connection!"));
    ui->setAboutProgVersion(windowText("not available!"));
    ui->setAboutBinVersion(windowText("not available!"));
    ui->showAbout();
    manualVersionCheck = false;
}

void OnlineVersionCheck::slDownloadVersionInfoReady()
{
    qCDebug(main_d).noquote() << logPrefix("slDownloadVersionInfoReady");
    // The signature checks let events run. A check that ends meanwhile downloaded into the
    // same files: it is not read inside this read, nor again after it, where it could fetch
    // the installer that this read has already offered.
    if (readingVersionInfo) {
        qCDebug(main_d).noquote() << logPrefix("slDownloadVersionInfoReady") << "read by the check before";
        return;
    }
    // The flag is set and cleared around a method of its own, so it is cleared whichever way that
    // method returns.
    readingVersionInfo = true;
    readDownloadedVersionInfo();
    readingVersionInfo = false;
}

void OnlineVersionCheck::readDownloadedVersionInfo()
{
    // Unpacking comes first, because readVersionInfo works on the same folder. A failed unpacking
    // is logged and does not end the check: readVersionInfo judges by its own signature result.
    if (!endpoints.swDnldUrlGiven)
        unpackFirmwarePackage();
    readVersionInfo();
    // A refused file is shown as such; a missing one shows whatever an unfilled VersionInfo holds.
    ui->setAboutBinVersion(versionFileRefused ? windowText("not verified!") : binVersion);
    if (manualVersionCheck)
        ui->setAboutToolName(windowText("Checked software versions"));

    qCDebug(main_d).noquote() << logPrefix("slDownloadVersionInfoReady") << "igVersion=" << runningVersion
                              << "iNewVersion=" << newToolVersion;
    // A text that isDottedVersion refuses never counts as newer and does not reach
    // compareVersions. Only a result below zero, the running version before the offered one, leads
    // to a download.
    const bool newer = isDottedVersion(newToolVersion)
                       && compareVersions(versionParts(runningVersion), versionParts(newToolVersion)) < 0;
    // The name goes into a URL and into a path below downloadDir, so a refused name starts no
    // download and is only logged.
    if (newer && isDownloadFileName(installerFile)) {
        // Returns as soon as the download is under way; the About box below does not wait for the
        // installer.
        startInstallerDownload();
        if (manualVersionCheck)
            ui->setAboutProgVersion(windowText("%1 (new version)").arg(newToolVersion));
    } else if (newer) {
        qCWarning(main_d).noquote() << logPrefix("slDownloadVersionInfoReady") << "installer name refused:" << installerFile;
    }

    // The box opens after its texts are set. Clearing the flag keeps the next check silent unless
    // it comes from the menu again.
    if (manualVersionCheck) {
        ui->showAbout();
        manualVersionCheck = false;
    }
}

void OnlineVersionCheck::startInstallerDownload()
{
    // One installer at a time. installerDownload is set while the installer or its signature is
    // being fetched, and offering takes over for the question and the check. Without this test a
    // second check would replace pendingInstaller while the user is being asked about the first,
    // and another file would be started than the one named.
    if (installerDownload || offering) {
        qCDebug(main_d).noquote() << logPrefix("startInstallerDownload") << "an installer is already on its way";
        return;
    }
    // Copies, because the next readVersionInfo overwrites both version fields while this download
    // may still run.
    pendingInstaller = installerFile;
    pendingVersion = newToolVersion;
    // The user's download folder need not exist yet; without it the download fails.
    QDir().mkpath(downloadDir);
    installerDownload = startDownload(downloadDir, endpoints.dnldInstallerUrl(), pendingInstaller);
    connect(installerDownload, &QVlkDownloadFile::downloadReady, this, &OnlineVersionCheck::slDownloadInstallerReady);
    connect(installerDownload, &QVlkDownloadFile::downloadFailed, this, &OnlineVersionCheck::slDownloadInstallerFailed);
}

void OnlineVersionCheck::slDownloadInstallerReady()
{
    qCDebug(main_d).noquote() << logPrefix("slDownloadInstallerReady");
    // The pointer goes straight from the installer to its signature, so startInstallerDownload
    // finds no gap between the two.
    installerDownload = startDownload(downloadDir, endpoints.dnldInstallerUrl(), signatureFileName(pendingInstaller));
    connect(installerDownload, &QVlkDownloadFile::downloadReady, this, &OnlineVersionCheck::slDownloadSignatureReady);
    connect(installerDownload, &QVlkDownloadFile::downloadFailed, this, &OnlineVersionCheck::slDownloadSignatureFailed);
}

void OnlineVersionCheck::slDownloadInstallerFailed()
{
    // Cleared by hand: the failed download object lives until the event loop deletes it, and the
    // QPointer would block a new attempt until then.
    installerDownload = nullptr;
    qCCritical(main_d).noquote() << "Error download installer:" << pendingInstaller;
}

void OnlineVersionCheck::slDownloadSignatureFailed()
{
    installerDownload = nullptr;
    // An installer that cannot be checked is of no use.
    QFile::remove(installerPath());
    qCCritical(main_d).noquote() << "Error download installer:" << signatureFileName(pendingInstaller);
}

void OnlineVersionCheck::slDownloadSignatureReady()
{
    // No events run between this and the setting of offering, so no other check can slip in
    // between.
    installerDownload = nullptr;
    offerInstaller();
}

QString OnlineVersionCheck::installerPath() const
{
    return downloadDir + QLatin1Char('/') + pendingInstaller;
}

void OnlineVersionCheck::offerInstaller()
{
    const QString path = installerPath();
    const QFileInfo installer(path);
    // The file was saved before its signature was fetched and may have changed since. The user is
    // not asked about a file that is gone or empty.
    if (!installer.isFile() || installer.size() == 0) {
        qCCritical(main_d).noquote() << logPrefix("offerInstaller") << "installer missing or empty:" << path;
        return;
    }

    // Set before the question, so that a check ending while it is open starts no second installer
    // download.
    offering = true;
    const bool start = ui->askYesNo(
        windowText("New Tarn software version available."),
        windowText("The new Tarn software version, '%1', has been downloaded.\n\nStart the new version installer, '%2'?")
            .arg(pendingVersion, pendingInstaller));
    // After a no, the installer and its signature stay in the download folder.
    if (!start) {
        offering = false;
        return;
    }
    // The copy is checked and started, never the file in the download folder. The check
    // lets events run: the offer stays open until it is done.
    QString why;
    InstallerCopy copy;
    const bool copied = copyInstallerPrivately(path, downloadDir + QLatin1Char('/') + signatureFileName(pendingInstaller),
                                               applDataDir, &copy, &why);
    // verify runs only when the copy was made, so why keeps the reason of the step that failed.
    const bool verified = copied && launcher->verify(copy.installerPath, copy.signaturePath, &why);
    offering = false;
    if (!verified) {
        removeInstallerCopy(copy);
        qCCritical(main_d).noquote() << logPrefix("offerInstaller") << "installer not started, check failed:" << why;
        return;
    }
    // The user chose to leave for the installer: the program ends whether or not it starts.
    installerStarted = true;
    if (launcher->startDetached(copy.installerPath, &why))
        qCDebug(main_d).noquote() << logPrefix("offerInstaller") << "installer started:" << copy.installerPath;
    else
        qCCritical(main_d).noquote() << logPrefix("offerInstaller") << "installer not started:" << why;
    ui->endForInstaller();
}

bool OnlineVersionCheck::unpackFirmwarePackage()
{
    QVector<PackageEntry> entries;
    QString why;
    // The entries stay in memory until the signature has passed. A refused package therefore
    // writes nothing, and the files of an earlier package stay as they are.
    if (!readSignedPackage(applDataDir, signatureCheck, &entries, &why)) {
        qCCritical(main_d).noquote() << logPrefix("unpackFirmwarePackage") << "firmware package not unpacked:" << why;
        return false;
    }
    writePackageEntries(entries, applDataDir);
    return true;
}

void OnlineVersionCheck::readVersionInfo()
{
    // Stays unfilled unless the file is verified. The three fields below are overwritten in either
    // case, so a version or installer name from an earlier check cannot linger and be offered
    // again.
    VersionInfo info;
    const SignedVersionFile file = readSignedVersionFile(applDataDir, versionInfoFileName, signatureCheck);
    // Kept for readDownloadedVersionInfo, which has to tell a refused file from a missing one.
    versionFileRefused = file.outcome == SignedVersionFile::Outcome::NotVerified;
    // The bytes returned by the signature check are parsed; the file is not opened a second time,
    // so a change on disk in between has no effect.
    if (file.outcome == SignedVersionFile::Outcome::Verified)
        info = parseVersionInfo(file.bytes);
    else if (versionFileRefused)
        qCCritical(main_d).noquote() << logPrefix("readVersionInfo") << "version file not verified, not read:" << file.why;
    binVersion = info.binVersion;
    newToolVersion = info.newToolVersion;
    installerFile = info.installerFile;
    // Called whatever the outcome, with an unfilled info when nothing was verified.
    ui->versionInfoRead(info);
}
