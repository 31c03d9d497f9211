#pragma once
// The online check for newer versions of Tarn and of the unit firmware, at start-up and
// from the menu: a chain of downloads from the download server.
//   1. the probe "test_download.txt": can the server be reached;
//   2. the firmware package of the series, split into its files in applDataDir (or, with
//      "-sw_dnld_url", "VersionInfo.txt" and "KL.bin" from that URL);
//   3. when the version file names a newer Tarn, its installer and the installer's
//      signature into downloadDir; the user may then start it, and the program ends.
// Only a complete download is used. The firmware package (or, with "-sw_dnld_url", the
// version file) comes with its detached signature ("klpack.fw.sig" from the firmware
// series folder, or "VersionInfo.txt.sig"); a package is unpacked and a version file read
// only when the signature is valid, so what the version file offers as newer is what the
// publisher signed. Only a complete installer with a valid signature is started.
#include "frame/commandlineoptions.h"
#include "update/downloadendpoints.h"
#include "update/signaturecheck.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class InstallerLauncher;
class QVlkDownloadFile;
class VersionCheckUi;

class OnlineVersionCheck : public QObject
{
    Q_OBJECT
public:
    // ui and launcher are not owned and must outlive the check.
    OnlineVersionCheck(const CommandLineOptions &options, QString applDataDir, QString downloadDir, VersionCheckUi *ui,
                       InstallerLauncher *launcher, QObject *parent = nullptr);

    const QString applDataDir; // target of every download but the installer
    const QString downloadDir; // target of the installer
    QString runningVersion;    // the version of this program (programVersion)

    // From the version file.
    QString newToolVersion;
    QString installerFile;
    QString binVersion;

    bool manualVersionCheck = false; // the running check was started from the menu
    bool installerStarted = false;   // set only once the installer really runs

    // Splits "klpack.fw" in applDataDir into its files; false when it cannot be read, is
    // malformed or has no valid signature (nothing is written then).
    bool unpackFirmwarePackage();
    // Fills binVersion, newToolVersion and installerFile from "VersionInfo.txt" as the
    // publisher signed it (empty when the file is missing or not verified) and hands them
    // to the desktop.
    void readVersionInfo();

    // The file name of an installer's detached signature.
    static QString signatureFileName(const QString &installer);
    // The files a check downloads into the download folder: the installer that the version
    // file in applDataDir names, and its signature; none without one.
    static QStringList downloadFolderFiles(const QString &applDataDir);

public slots:
    // Starts the chain with the probe.
    void startDownloads();
    // The menu action: the About box shows the outcome.
    void startManualCheck();

    void slDownloadReady();
    void slDownloadFailed();
    void slDownloadVersionInfoReady();
    void slDownloadInstallerReady();
    void slDownloadInstallerFailed();

private slots:
    void slDownloadSignatureReady();
    void slDownloadSignatureFailed();

private:
    QVlkDownloadFile *startDownload(const QString &folder, const QString &baseUrl, const QString &fileName,
                                    const QString &saveAs = QString());
    // Fetches the signature of a file just downloaded, then reads what arrived.
    void fetchSignature(const QString &signedFile);
    // Unpacks and reads what a check downloaded, and fetches a newer installer.
    void readDownloadedVersionInfo();
    void startInstallerDownload();
    void offerInstaller();
    QString installerPath() const;
    QString logPrefix(const char *method) const;

    const CommandLineOptions options;
    DownloadEndpoints endpoints;
    VersionCheckUi *const ui;
    InstallerLauncher *const launcher;

    // The installer being fetched or offered; fixed when its download starts, so a later
    // check cannot change what is started.
    QString pendingInstaller;
    QString pendingVersion;
    QPointer<QVlkDownloadFile> installerDownload; // the installer or its signature
    bool offering = false;                        // the question or the installer's check is open
    bool readingVersionInfo = false;              // slDownloadVersionInfoReady is running
    GpgvSignatureCheck signatureCheck;            // the firmware package and the version file
    bool versionFileRefused = false;              // the last read found no valid signature
};
