#include "statemachine/states/klnlogin.h"

#include "endpoint/klnbp.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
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

    if (!discover || !discover->_schemaLib)
        return false;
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
