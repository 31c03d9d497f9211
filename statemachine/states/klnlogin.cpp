#include "statemachine/states/klnlogin.h"

#include "endpoint/klnbp.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "session/sessionui.h"
#include "session/unitsession.h"
#include "statemachine/states/discoverklns.h"
#include "store/dbschema.h"

#include <QTimer>

KLN_Login::KLN_Login(QState *parent)
    : TarnState(QStringLiteral("KLN_Login"), parent)
{
}

KLN_Login::~KLN_Login() = default;

void KLN_Login::onEntry(QEvent *)
{
    enterCommon(app_d());
}

void KLN_Login::onExit(QEvent *)
{
    exitCommon(app_d());
    // Shown once the machine has settled: the state it moves to sets a status of its own
    // on entry, which would hide the reason at once.
    if (_schemaLibMissing && _mainWnd) {
        QTimer::singleShot(0, this, [this] {
            if (_mainWnd)
                _mainWnd->statusMessage(schemaLibMissingText(), true, true);
        });
    }
    _schemaLibMissing = false;
}

QString KLN_Login::schemaLibMissingText()
{
    return tr("The schema library libklnschemas.so is missing beside the program: the dialer cannot be configured.");
}

bool KLN_Login::loadSchema(quint8 settingsVersion)
{
    auto *discover = qobject_cast<DiscoverKLNs *>(parentState());
    if (discover)
        discover->setSchemaType(settingsVersion);
    else
        altSettingsSetSchemaType(settingsVersion);
    qCDebug(app_d).noquote() << logPrefix("loadSchema")
                             << QStringLiteral("Load settings version %1").arg(int(settingsVersion));

    if (!discover || !discover->_schemaLib) {
        // With a window the status line logs it as critical.
        if (!_mainWnd)
            qCCritical(app_d).noquote() << logPrefix("loadSchema") << schemaLibMissingText();
        _schemaLibMissing = true;
        return false;
    }
    // Every version installs its own table, version 1 too: the table of an earlier unit
    // may still be installed.
    uint16_t count = 0;
    const SchemaEntry *table = discover->_schemaLib(settingsVersion, &count);
    if (!table) {
        qCCritical(app_d).noquote() << logPrefix("loadSchema") << "no schema table for settings version"
                                    << int(settingsVersion);
        return false;
    }
    return altSettingsSetSchemaTable(table, count) == 0;
}
