// The import of a settings file into the editing session: the store moves to a copy of the
// file, the unit keeps its own identity in it, and every group is staged for programming.
#include "statemachine/states/kleditsettings.h"

#include "frame/tarnconstants.h"
#include "json/importcheck.h"
#include "json/serveraddress.h"
#include "protocol/settingsmessages.h"
#include "session/sessionui.h"
#include "session/unitsession.h"
#include "settings/typedsettings.h"
#include "statemachine/editing/importcopies.h"
#include "statemachine/editing/settingsframes.h"
#include "statemachine/editing/settingsimport.h"
#include "statemachine/states/discoverklns.h"
#include "store/boardflash.h"
#include "store/dbstore.h"

#include <QFile>

namespace {

constexpr quint16 keyServerUrl = 3001;

} // namespace

QString KL_EditSettings::currentImagePath() const
{
    if (!_importCopy.isEmpty())
        return _importCopy;
    return _session ? _session->settingsFile : QString();
}

void KL_EditSettings::reopenImage(const QString &path)
{
    if (path.isEmpty() || !Board_Flash_Open(path.toUtf8().constData(), 0)) {
        qCCritical(edset_d).noquote() << logPrefix("importSettings") << "Error! cannot open the settings image again:"
                                      << path;
        return;
    }
    // Indexes only: values not yet committed stay so, as they were before the import.
    DbStoreInit(1);
}

void KL_EditSettings::importSettings(const QString &newSetFile)
{
    const QString prefix = logPrefix("importSettings");
    qCDebug(edset_l).noquote() << prefix << "newSetFile=" << newSetFile;
    _importOk = false;
    _importProblem.clear();
    // Each step is checked: an image that did not arrive whole would be staged as blank
    // settings and wipe the unit.
    const auto fail = [&](const QString &why) {
        _importProblem = why;
        qCCritical(edset_d).noquote() << prefix << "Error! settings not imported:" << why;
        if (_mainWnd)
            _mainWnd->statusMessage(tr("Import of settings failed: %1").arg(why), true, true);
    };
    // A programming under way neither takes the imported groups nor may lose them.
    if (changeRefused("importSettings")) {
        fail(QStringLiteral("a programming is under way"));
        return;
    }
    const QString unusable = settingsimport::unusableFile(newSetFile);
    if (!unusable.isEmpty()) {
        fail(unusable);
        return;
    }
    const settingsimport::KeptIdentity identity = settingsimport::KeptIdentity::read();
    const HeldSettings held = settingsHeld();
    QString why;
    const QString copy = importcopies::make(newSetFile, qint64(BOARD_FLASH_SIZE), &why);
    if (copy.isEmpty()) {
        fail(why);
        return;
    }

    const QString previous = currentImagePath();
    const auto backOut = [&](const QString &reason) {
        reopenImage(previous);
        QFile::remove(copy);
        fail(reason);
    };
    const QString refused = settingsimport::takeOver(copy, identity, held);
    if (!refused.isEmpty()) {
        backOut(refused);
        return;
    }

    _importCopy = copy;
    if (DiscoverKLNs *parent = discover()) {
        const QString earlier = parent->_tempFile;
        parent->_tempFile = copy;
        if (!earlier.isEmpty() && earlier != copy)
            QFile::remove(earlier);
    }

    _queue.dropWaiting();
    // A whole address in the host key (an older tool's file) is split, the way the web's
    // reader would take it; the keys as Tarn stores them, an https host included, stay.
    if (getQStringSettingValue(keyServerUrl).contains(QLatin1Char('/')))
        splitStoredServerAddress();
    stageAllGroups();
    setUint8Setting(KEY_SETTINGS_CHANGED, 1, 255, false);
    _importOk = true;
    if (_mainWnd)
        _mainWnd->reloadWebView();
}

void KL_EditSettings::stageAllGroups()
{
    const QString prefix = logPrefix("importSettings");
    const auto stage = [&](const QByteArray &frame, const QString &error) {
        if (frame.isEmpty()) {
            qCCritical(edset_d).noquote() << prefix << error;
            return;
        }
        sendMessage(reinterpret_cast<const uint8_t *>(frame.constData()), frame.size(), false);
    };
    stage(settingsframes::system(), QStringLiteral("Error klcp system settings"));
    stage(settingsframes::ethernet(), QStringLiteral("Error klcp ethernet settings"));
    stage(settingsframes::server(), QStringLiteral("Error klcp server settings"));
    stage(settingsframes::gprs(), QStringLiteral("Error klcp gprs settings"));
    stage(settingsframes::gsm(), QStringLiteral("Error klcp gsm settings"));
    for (uint8_t list = 0; list < KLCP_CALLLIST_COUNT; ++list) {
        for (const settingsframes::CallListHalf &half : settingsframes::callListHalves) {
            _callListBegin = half.first;
            _callListEnd = half.last;
            stage(settingsframes::callList(list, half.first, half.last),
                  QStringLiteral("Error klcp callist settings nr= %1 begin= %2 end= %3")
                      .arg(list)
                      .arg(_callListBegin)
                      .arg(_callListEnd));
        }
    }
    for (uint8_t channel = 0; channel < KLCP_IO_CHANNELS; ++channel)
        stage(settingsframes::ioChannel(channel), QStringLiteral("Error klcp io settings chnr= %1").arg(channel));
    stage(settingsframes::sysInputs(), QStringLiteral("Error klcp sysInput settings"));
    stage(settingsframes::modem(), QStringLiteral("Error klcp modem settings"));
}
