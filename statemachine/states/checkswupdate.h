#pragma once
// Decides after a login whether the unit's firmware is to be updated: asks the unit for its
// fixed settings (version, hardware type, special code) and records its firmware version,
// reads the version file and the image that the online check left in the application-data
// folder (downloading a missing image), checks the image's MD5 checksum and compares the
// version embedded in the image with the unit's. The version file counts only with a valid
// signature of the publisher (readSignedVersionFile); without one nothing is sent, and
// the user is told why. Posts StartSwUpdate with the image, NoSwUpdate, or, after activating an
// image the unit already holds, StartNewDiscover.
#include "protocol/klcppacket.h"
#include "statemachine/login/heldlogincheck.h"
#include "statemachine/login/unitcheck.h"
#include "statemachine/requests/unitask.h"
#include "statemachine/tarnstate.h"
#include "update/signaturecheck.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <cstdint>

class KlnBp;
class QVlkDownloadFile;

class CheckSwUpdate : public TarnState
{
    Q_OBJECT

public:
    explicit CheckSwUpdate(QState *parent);
    ~CheckSwUpdate() override;

public slots:
    void settingsDataFromDeviceRcvd(uint8_t *data);
    void checkUpdateAvailable();
    void processBinFile();
    void noFilesOnInternet();

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;

private:
    void downloadBinFile();
    void sendEvtNoSwUpdate();
    // The unit did not answer the request for its version: the login ends, with the reason.
    void unitSilent(const QString &why);
    // No update from a version file without a valid signature: logged, shown, NoSwUpdate.
    void refuseUnverified(const QString &why);
    // Asks to activate the image the unit holds; true when the user agreed: the activation
    // goes out once the unit answering is still the one read.
    bool offerActivation();
    void activateChecked(const QString &why);
    void activateWhereHeld(const QString &notHeld);
    // Another unit answers in the selected one's place: it is written nothing and not let
    // go, and the login ends.
    void refuseOtherUnit(const QString &what);
    // The user is asked: the unit may change meanwhile.
    void waitForUser();
    // False when the image cannot be used: no checksum to hold it against, or a mismatch
    // (the first one starts a new download, the second one is shown to the user).
    bool checksumAccepted(const QByteArray &image, bool *downloadStarted);
    void offerUpdate(const QByteArray &image);
    void showStatus(const QString &text);
    // Leaves the download of an earlier entry unheard.
    void forgetDownload();
    QString filePath(const QString &name) const;

    QPointer<KlnBp> klnBp;
    uint8_t _packet[KLCP_MAX_PACKET_SIZE] = {};
    QString _locName;
    QString _swVersion;
    QString _variant;
    int _unitSwVersion = 0;
    QString _expectedMd5;
    bool _md5Retried = false;
    bool _newSwAvailable = false;
    bool _activationSent = false; // the unit restarts into the image it holds
    QString _binVersionText;
    int _binSwVersion = 0;
    QString _txtVersionText;
    int _txtSwVersion = 0;
    QString _unitIp;
    QPointer<QVlkDownloadFile> _download; // the image download of this entry, while it runs
    GpgvSignatureCheck _signatureCheck;
    bool _checkingSignature = false; // the version file's signature is being checked
    bool _fixedRead = false;   // the unit's fixed settings of this visit arrived
    bool _unitChanged = false; // another unit answers than the one read
    UnitCheck _check;
    HeldLoginCheck _held; // after the activation box: the login still this Tarn's
    UnitAsk _ask; // the request for the unit's version
};
