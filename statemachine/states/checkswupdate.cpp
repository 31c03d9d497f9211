/*
 * Reads the logged-in unit's fixed settings and settles whether its firmware is updated, an image
 * it already holds is activated, or neither. The reply leads from settingsDataFromDeviceRcvd
 * through the signed version file to processBinFile, directly when the image is on disk or else by
 * way of a download's signal, and from there to one of the two offers. The steps share the
 * variant, checksum and version members, and the outcome is reported as a posted event. The
 * signature check and the questions to the user let events run, so the code after them looks again
 * whether this state is still active.
 */
#include "statemachine/states/checkswupdate.h"

#include "endpoint/klnbp.h"
#include "frame/tarnconstants.h"
#include "protocol/klcpupdate.h"
#include "protocol/settingsmessages.h"
#include "session/sessionui.h"
#include "session/unitsession.h"
#include "settings/typedsettings.h"
#include "store/dbschema.h"
#include "statemachine/login/unitrelease.h"
#include "statemachine/requests/unitactivation.h"
#include "statemachine/tarnevent.h"
#include "statemachine/tarnstatemachine.h"
#include "update/downloadendpoints.h"
#include "update/firmwarefiles.h"
#include "update/firmwareimage.h"
#include "update/qvlkdownloadfile.h"
#include "update/signedfirmware.h"
#include "update/versioninfo.h"
#include "update/versionnumber.h"

#include <QFile>
#include <QHostAddress>
#include <QStringList>

namespace {

// The update numbers its 256-byte blocks with 16 bits.
constexpr qint64 maxImageSize = 65535LL * 256;

// Takes the part between the first and the second hyphen and splits it at the dots: "KL-2.10-x"
// gives "2.10" and so the list "2", "10". A text without a hyphen gives an empty part, and
// versionToInt then gets a list with one empty string.
int versionOfValue(const QString &value)
{
    return versionToInt(value.section(QLatin1Char('-'), 1, 1).split(QLatin1Char('.')));
}

} // namespace

CheckSwUpdate::CheckSwUpdate(QState *parent)
    : TarnState(QStringLiteral("CheckSwUpdate"), parent)
{
}

CheckSwUpdate::~CheckSwUpdate() = default;

void CheckSwUpdate::onEntry(QEvent *)
{
    enterCommon(cswupd_d());
    forgetDownload();
    _unitIp = _session ? _session->selectedIp : QString();
    klnBp = _session ? _session->klnBp : nullptr;
    _newSwAvailable = false;
    _activationSent = false;
    _fixedRead = false;
    _unitChanged = false;
    _md5Retried = false;
    // What an earlier visit read from its version file never stands in for this one's.
    _expectedMd5.clear();
    _txtVersionText.clear();
    _txtSwVersion = 0;
    if (!klnBp) {
        qCCritical(cswupd_d).noquote() << logPrefix("onEntry") << "no endpoint";
        sendEvtNoSwUpdate();
        return;
    }
    klnBp->unitAddress = QHostAddress(_unitIp);
    // Its own request compares the unit; until it is answered nothing is written to it.
    klnBp->writeGate.revoke("the firmware check compares the unit again");

    // The names and zeros are fillers. What matters is the reply, which settingsDataFromDeviceRcvd
    // takes only as a TP_SETTINGS packet of subtype GET_FIXED.
    const int length = klcpKeyValPutSettingsFixed(_packet, 0, "sw_dummy", "sp_dummy", 0, 0, 0);
    showStatus(tr("Get sw version ..."));
    _ask.ask(klnBp, QByteArray(reinterpret_cast<const char *>(_packet), length),
             [this](uint8_t *reply) { settingsDataFromDeviceRcvd(reply); },
             [this](const QString &why) { unitSilent(why); });
}

void CheckSwUpdate::unitSilent(const QString &why)
{
    qCCritical(cswupd_d).noquote() << logPrefix("unitSilent") << "Error! the firmware version was not read:" << why;
    if (_session)
        _session->unitGivenUp(tr("the firmware check"), why);
    // onExit does not count this event as handing the login on, so a release still goes to the
    // unit although it did not answer.
    post(StartNewDiscover, true, cswupd_d(), _unitIp);
}

void CheckSwUpdate::onExit(QEvent *event)
{
    // These three hold callbacks that post events or write to the unit on behalf of this state, so
    // they are stopped before the release below is considered.
    _check.stop();
    _held.stop();
    _ask.stop();
    // The login is held until the update or the editing takes the unit over, or until the
    // unit restarts into the image it was told to activate; any other way out lets it go.
    const TarnEvent *trigger = tarnEvent(event);
    const bool handedOn = trigger && (trigger->_name == NoSwUpdate || trigger->_name == StartSwUpdate);
    // StartNewDiscover alone does not decide. After unitSilent both flags are false and the
    // release is sent; after an activation _activationSent holds it back, because the unit
    // restarts anyway; after refuseOtherUnit _unitChanged does, because the release would reach
    // the wrong unit.
    if (!handedOn && !_activationSent && !_unitChanged && klnBp)
        unitrelease::send(klnBp, altSettingsGetSchemaType(), _session);
    forgetDownload();
    exitCommon(cswupd_d());
    if (_mainWnd)
        _mainWnd->showWebView();
}

void CheckSwUpdate::settingsDataFromDeviceRcvd(uint8_t *data)
{
    // Status records arrive on the same signal; only the fixed settings answer the request.
    // Only the first answers the request: later ones answer the unit's checks.
    if (!data || klcpGetType(data) != TP_SETTINGS || klcpGetSubtype(data) != GET_FIXED || _fixedRead)
        return;
    _fixedRead = true;
    // The login read the unit selected; the code of a temporary login may have been waited
    // for while another unit came up at its address. Nothing of another unit is stored.
    if (const QString changed = unitcheck::confirm(klnBp, data, unitidentity::ofImage()); !changed.isEmpty()) {
        refuseOtherUnit(changed);
        return;
    }
    // The getters below read what this call takes out of the reply, so it has to stay behind the
    // identity comparison and ahead of the first getter.
    klcpKeyValGetSettingsFixed(data, 1);
    // The editing state asks for the status by the unit's firmware, also when no update is
    // looked for; an empty version counts as old firmware.
    _swVersion = getQStringSettingValue(KEY_SWVERSION);
    // processBinFile compares this number with the one from the image's marker, so both have to be
    // built on the same scale.
    _unitSwVersion = versionToInt(_swVersion.split(QLatin1Char('.')));
    _session->klSwVersion = _unitSwVersion;

    if (_session->options.noSwUpgr) {
        sendEvtNoSwUpdate();
        return;
    }
    if (!_session->internetAvailable) {
        sendEvtNoSwUpdate();
        qCCritical(cswupd_d).noquote() << logPrefix("settingsDataFromDeviceRcvd") << "Internet Not reachable";
        return;
    }
    _locName = _session->selectedLocName;
    const DownloadEndpoints endpoints = DownloadEndpoints::forOptions(_session->options);
    // With a download URL given the variant stays empty, and downloadBinFile then fetches KL.bin
    // straight from the series URL instead of from a variant's folder below it.
    _variant = endpoints.swDnldUrlGiven
        ? QString()
        : firmwareVariant(getQStringSettingValue(KEY_FIXED_HWTYPE), getQStringSettingValue(KEY_SWSPECIAL));
    // The variant names files and a folder of the download server.
    if (!isFirmwareVariant(_variant)) {
        // Logged as hex because the text is built from the unit's settings and may hold characters
        // that would not show in the log.
        qCCritical(cswupd_d).noquote() << logPrefix("settingsDataFromDeviceRcvd") << "Error! unusable variant"
                                       << _variant.toLatin1().toHex();
        sendEvtNoSwUpdate();
        return;
    }
    // The empty version has already been recorded in the session above, where the editing state
    // needs it; only the update is skipped.
    if (_swVersion.isEmpty()) {
        sendEvtNoSwUpdate();
        return;
    }
    // When this is set, processBinFile offers the activation before it looks at the checksum,
    // since the unit then starts the image it holds and gets no bytes from the file on disk.
    _newSwAvailable = getUint8SettingValue(KEY_NEW_SW_AVAILABLE) != 0;
    qCDebug(cswupd_d).noquote() << logPrefix("settingsDataFromDeviceRcvd") << "Get Sw Version=" << _swVersion
                                << " special=" << _variant;
    checkUpdateAvailable();
}

void CheckSwUpdate::checkUpdateAvailable()
{
    // The signature check lets events run: a reply repeated meanwhile starts no second one.
    if (_checkingSignature)
        return;
    const QString name = versionFileName(_variant);
    // The version file names the image's checksum: believed only as its publisher signed it.
    _checkingSignature = true;
    const SignedVersionFile file = readSignedVersionFile(_session->applDataDir, name, _signatureCheck);
    _checkingSignature = false;
    // Events ran during the signature check, so the state may have been left. Nothing is posted
    // then, as the event would reach whichever state is active now.
    if (!_session || _session->activeState != this)
        return;
    qCDebug(cswupd_d).noquote() << logPrefix("checkUpdateAvailable") << "KL Sw Version=" << _swVersion
                                << "Special=" << _variant << " Version file exist="
                                << (file.outcome != SignedVersionFile::Outcome::Missing ? "true" : "false");
    if (file.outcome == SignedVersionFile::Outcome::Missing) {
        sendEvtNoSwUpdate();
        qCCritical(cswupd_d).noquote() << "Error! could not open:" << name;
        return;
    }
    if (file.outcome == SignedVersionFile::Outcome::NotVerified) {
        refuseUnverified(file.why);
        return;
    }
    // Lines that do not parse are skipped, and a later good line overwrites an earlier one: of two
    // good lines, the second one's version and checksum count. With no good line _expectedMd5
    // stays empty, as onEntry left it, and checksumAccepted refuses the image.
    for (const QString &text : versionFileLines(file.bytes)) {
        const auto line = parseFirmwareLine(text);
        if (!line)
            continue;
        _txtVersionText = line->version;
        _txtSwVersion = versionOfValue(_txtVersionText);
        _expectedMd5 = line->md5;
    }
    // An image on disk is taken without asking the server. Whether it is the one the version file
    // names shows only in checksumAccepted, which fetches it anew on a mismatch.
    if (QFile::exists(filePath(imageFileName(_variant))))
        processBinFile();
    else
        downloadBinFile();
}

void CheckSwUpdate::downloadBinFile()
{
    // An earlier download is cut off first, so that only the one started here can call back into
    // this state.
    forgetDownload();
    const DownloadEndpoints endpoints = DownloadEndpoints::forOptions(_session->options);
    auto *download = new QVlkDownloadFile(_session->applDataDir, this);
    download->fileName = QStringLiteral("KL.bin");
    if (_variant.isEmpty()) {
        download->baseUrl = endpoints.dnldSwSeriesUrl;
    } else {
        download->baseUrl = endpoints.dnldSwSeriesUrl + QLatin1Char('/') + _variant;
        download->saveAs = imageFileName(_variant);
    }
    download->startDownload();
    connect(download, &QVlkDownloadFile::downloadReady, this, &CheckSwUpdate::processBinFile);
    connect(download, &QVlkDownloadFile::downloadFailed, this, &CheckSwUpdate::noFilesOnInternet);
    // Both slots compare their sender with this pointer and ignore any other download, so it has
    // to name the newest one.
    _download = download;
}

void CheckSwUpdate::processBinFile()
{
    // Called directly, or by a download's end: then only the download of this visit counts,
    // and only while the state is active.
    if (auto *download = qobject_cast<QVlkDownloadFile *>(sender())) {
        if (download != _download || !_session || _session->activeState != this)
            return;
        _download = nullptr;
    }
    QFile file(filePath(imageFileName(_variant)));
    // The limit is 65535 * 256 = 16776960 bytes. DoSwUpdate numbers its blocks from 1, so one byte
    // more would need block 65536, which wraps to 0 in 16 bits. The size is tested before the file
    // is read into memory.
    if (!file.exists() || file.size() > maxImageSize || !file.open(QIODevice::ReadOnly)) {
        if (file.size() > maxImageSize)
            qCCritical(cswupd_d).noquote() << logPrefix("processBinFile") << "image too large:" << file.size();
        sendEvtNoSwUpdate();
        return;
    }
    const QByteArray image = file.readAll();
    file.close();

    const QString marker = findVersionMarker(image);
    // Without a marker there is no version to compare or to show to the user, so the check ends
    // here.
    if (marker.isEmpty()) {
        sendEvtNoSwUpdate();
        return;
    }
    _binVersionText = marker;
    _binSwVersion = markerVersion(marker);
    qCDebug(cswupd_d).noquote() << logPrefix("processBinFile") << "found KL- =" << marker.section(QLatin1Char('-'), 1, 1)
                                << ".txtSwVer=" << _txtSwVersion << ".binSwVer=" << _binSwVersion
                                << "newSwAvail=" << (_newSwAvailable ? "true" : "false");

    if (_newSwAvailable && offerActivation())
        return;
    bool downloadStarted = false;
    // A refusal with downloadStarted set is not final: the new download calls this method again
    // when it is ready. Posting NoSwUpdate at that point would end the visit before the second
    // attempt.
    if (!checksumAccepted(image, &downloadStarted)) {
        if (!downloadStarted)
            sendEvtNoSwUpdate();
        return;
    }
    // Only a higher version is offered; an equal or lower one needs forceUpdate. The number comes
    // from the image itself, while the version file's number is merely logged.
    if (_binSwVersion > _unitSwVersion || _session->forceUpdate) {
        offerUpdate(image);
        return;
    }
    _mainWnd->showWebView();
    sendEvtNoSwUpdate();
}

void CheckSwUpdate::refuseUnverified(const QString &why)
{
    qCCritical(cswupd_d).noquote() << logPrefix("checkUpdateAvailable") << "Error! firmware not verified, no update:"
                                   << why;
    waitForUser();
    _mainWnd->showWarning(tr("New software not verified!"),
                          tr("The new software for the KL has no valid signature of its publisher:\n%1\n"
                             "The new software will not be programmed.\nSelect OK to proceed configuring the KL.")
                              .arg(why));
    _mainWnd->showWebView();
    sendEvtNoSwUpdate();
}

void CheckSwUpdate::refuseOtherUnit(const QString &what)
{
    qCCritical(cswupd_d).noquote() << logPrefix("refuseOtherUnit") << "another unit answers:" << what;
    // Set before the event is posted, because onExit reads it to hold back the release.
    _unitChanged = true;
    if (_session)
        _session->loginRefused(what);
    if (_mainWnd)
        _mainWnd->showWebView();
    post(StartNewDiscover, true, cswupd_d(), _unitIp);
}

// Whoever wants to write after the box has to compare the unit first: offerActivation does so
// through _check, and DoSwUpdate does so on its own entry after offerUpdate.
void CheckSwUpdate::waitForUser()
{
    if (klnBp)
        klnBp->writeGate.revoke("the firmware check waits for the user");
}

bool CheckSwUpdate::offerActivation()
{
    _mainWnd->hideWebView();
    waitForUser();
    const bool yes = _mainWnd->askYesNo(
        tr("Software update !"),
        tr("New software programmed in KL: \"%1\" is ready tobo activated.\n\nActivate the new sofware version ?")
            .arg(_binVersionText));
    // An agreement returns true even when the state was left while the box stood, so that
    // processBinFile goes no further. After a refusal it goes on to the checksum and may still
    // offer the image on disk.
    if (!yes || _session->activeState != this)
        return yes;
    qCDebug(cswupd_d).noquote() << logPrefix("processBinFile") << "Activated software " << _swVersion << "to"
                                << _binVersionText;
    // The activation is only prepared here. First the unit's identity is compared, then
    // activateChecked has the login examined, and activateWhereHeld finally sends it.
    _check.start(klnBp, unitcheck::named(unitidentity::ofImage()), [this](const QString &why) { activateChecked(why); });
    return true;
}

void CheckSwUpdate::activateChecked(const QString &why)
{
    // The text doubles as the verdict: empty means that the unit matched, anything else is the
    // reason shown. activateWhereHeld reads its argument in the same way.
    if (!why.isEmpty()) {
        refuseOtherUnit(why);
        return;
    }
    // The box may have stood for minutes: the unit may have restarted meanwhile.
    _held.start(klnBp, _session, _session ? _session->selectedMac : QString(),
                [this](const QString &notHeld) { activateWhereHeld(notHeld); });
}

void CheckSwUpdate::activateWhereHeld(const QString &notHeld)
{
    if (!notHeld.isEmpty()) {
        qCCritical(cswupd_d).noquote() << logPrefix("activateWhereHeld") << notHeld;
        if (klnBp)
            klnBp->writeGate.revoke("the login is not known to be this Tarn's");
        if (_mainWnd) {
            _mainWnd->statusMessage(tr("Software update stopped: %1. Nothing more is sent to it.").arg(notHeld), true,
                                    true);
            _mainWnd->showWebView();
        }
        if (_session)
            _session->locationValid = false;
        post(StartNewDiscover, true, cswupd_d(), _unitIp);
        return;
    }
    // The flag set below has to be in place before the machine handles this event, because onExit
    // would otherwise send a release to a unit that is about to restart.
    post(StartNewDiscover, true, cswupd_d(), _unitIp);
    showStatus(tr("Activate new software version ..."));
    // Sent again until the restarted unit shows it took it, or said.
    unitactivation::send(klnBp, _session);
    _activationSent = true;
    _mainWnd->showWebView();
    _mainWnd->reloadWebView();
}

bool CheckSwUpdate::checksumAccepted(const QByteArray &image, bool *downloadStarted)
{
    // An image is never sent unchecked: the version file must name its checksum.
    if (_expectedMd5.isEmpty()) {
        qCCritical(cswupd_d).noquote() << logPrefix("processBinFile") << "Error! no checksum for"
                                       << imageFileName(_variant) << "in" << versionFileName(_variant);
        _mainWnd->showWebView();
        return false;
    }
    // The bytes that would be sent are the bytes hashed.
    const QString computed = md5Hex(image);
    // The comparison is case-sensitive, so md5Hex and parseFirmwareLine have to give their hex
    // digits in the same letter case.
    if (computed == _expectedMd5)
        return true;
    // One fresh download is allowed per visit, as onEntry resets the flag. A stale file on disk is
    // thus replaced once: the first mismatch downloads and comes back through processBinFile, and
    // a second mismatch falls through to the warning.
    if (!_md5Retried) {
        _md5Retried = true;
        downloadBinFile();
        *downloadStarted = true;
        return false;
    }
    waitForUser();
    _mainWnd->showWarning(tr("New software download error!"),
                          tr("The new downloaded software from the internet is corrupted.\nRetrieve checksum: "
                             "%1,\nCalculated checksum: %2\nThe new software will not be programmed.\nSelect OK "
                             "to proceed configuring the KL.")
                              .arg(_expectedMd5, computed));
    _mainWnd->showWebView();
    return false;
}

void CheckSwUpdate::offerUpdate(const QByteArray &image)
{
    _mainWnd->hideWebView();
    waitForUser();
    const bool yes = _mainWnd->askYesNo(tr("Software update !"),
                                        tr("A new software version \"%1\" for KL: \"%2\" is available for update.\n\n"
                                           "Current version \"%3\"\n\nUpdate the sofware ?")
                                            .arg(_binVersionText, _locName, _swVersion));
    // If the state was left while the box stood, the answer is dropped, whichever it was, and no
    // event is posted.
    if (_session->activeState != this)
        return;
    if (!yes) {
        _mainWnd->showWebView();
        sendEvtNoSwUpdate();
        return;
    }
    qCDebug(cswupd_d).noquote() << logPrefix("processBinFile") << "Update software " << _swVersion << "to"
                                << _binVersionText;
    if (!_machine)
        return;
    // The event carries the very bytes that were hashed, and DoSwUpdate programs from them. The
    // file is not read again, so a change on disk after the check has no effect.
    auto *event = new TarnEvent(StartSwUpdate, 1, true, cswupd_d());
    event->_ipAddr = _unitIp;
    event->_data = image;
    _machine->postTarnEvent(event);
}

void CheckSwUpdate::noFilesOnInternet()
{
    qCDebug(cswupd_d).noquote() << logPrefix("noFilesOnInternet");
    auto *download = qobject_cast<QVlkDownloadFile *>(sender());
    // A download that is no longer the current one is ignored; a call that comes without a
    // download as sender passes.
    if (download && download != _download)
        return;
    _download = nullptr;
    if (_session && _session->activeState == this)
        sendEvtNoSwUpdate();
}

// onExit treats NoSwUpdate as handing the login on, so the unit is not released and the editing
// can go on with it.
void CheckSwUpdate::sendEvtNoSwUpdate()
{
    post(NoSwUpdate, true, cswupd_d(), _unitIp);
}

void CheckSwUpdate::showStatus(const QString &text)
{
    if (_mainWnd)
        _mainWnd->statusMessage(text, false, true);
}

// Disconnects rather than deletes: the download is a child of this state and may run to its end,
// but none of its signals reach a slot here any more. The null arguments stand for every signal
// and every slot.
void CheckSwUpdate::forgetDownload()
{
    if (_download)
        disconnect(_download, nullptr, this, nullptr);
    _download = nullptr;
}

QString CheckSwUpdate::filePath(const QString &name) const
{
    return (_session ? _session->applDataDir : QString()) + QLatin1Char('/') + name;
}
