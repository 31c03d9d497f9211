/*
 * Checks a request to trace a unit, stores the listen port and serial number, changes the unit's
 * settings through the appliers and starts the debug server as a detached process. The order
 * matters: the port and the adapter's address are checked before anything is stored, and the
 * storing comes before the unit or the process is touched, so a refusal leaves no half-done start.
 * The process start and the appliers sit behind replaceable interfaces. Refusals and warnings take
 * one path, to the log and, where the session has a user interface, to the user.
 */
#include "debug/debugserverlauncher.h"

#include "frame/storedchoice.h"
#include "frame/tarnconstants.h"
#include "json/tofromjson.h"
#include "session/sessionui.h"
#include "session/unitsession.h"
#include "statemachine/states/kleditsettings.h"

#include <QDir>
#include <QHostAddress>
#include <QProcess>
#include <QSettings>

namespace {

const QString programName = QStringLiteral("VlkKlDebugServer");
const QString refusalTitle = QStringLiteral("Debug server");

// Forwards each call to the editing state, which it does not own. startDebugServer makes a new one
// for every request, so no pointer to a state is kept between requests.
class EditStateAppliers : public DebugSettingsAppliers
{
public:
    explicit EditStateAppliers(KL_EditSettings *state)
        : state(state)
    {
    }
    bool setEthernet(const QByteArray &json) override { return state->setEthernet(json); }
    bool setSystem(const QByteArray &json, bool keepChangedFlag) override
    {
        return state->setSystem(json, keepChangedFlag);
    }
    bool startProgramSettings() override { return state->startProgramSettings(); }

private:
    KL_EditSettings *const state;
};

std::shared_ptr<DebugSettingsAppliers> editStateAppliers(KL_EditSettings *state)
{
    return std::make_shared<EditStateAppliers>(state);
}

// A unicast IPv4 address that a unit can send to.
bool isUsableTarget(const QString &text)
{
    QHostAddress address;
    if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    const quint32 ip = address.toIPv4Address();
    // The text must also equal what toString gives back, so an address in a shortened or padded
    // spelling is refused although it can be parsed.
    return ip != 0 && ip != 0xFFFFFFFFu && !address.isMulticast() && address.toString() == text;
}

} // namespace

bool SystemDetachedStarter::startDetached(const QString &program, const QStringList &arguments,
                                          const QString &workDir, qint64 *pid, QString *why)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workDir);
    if (process.startDetached(pid))
        return true;
    if (why)
        *why = process.errorString();
    return false;
}

DebugServerLauncher::DebugServerLauncher(UnitSession *session, const QString &program, ToFromJson *converter,
                                         QObject *parent)
    : QObject(parent)
    , session(session)
    , program(program)
    , converter(converter)
    , systemStarter(std::make_unique<SystemDetachedStarter>())
    , starter(systemStarter.get())
    , appliersSource(editStateAppliers)
{
    // The parameter hides the member of the same name, hence this->. A converter passed in stays
    // the caller's and must outlive the launcher.
    if (!this->converter) {
        ownConverter = std::make_unique<ToFromJson>();
        this->converter = ownConverter.get();
    }
}

// Defined here because the header only declares ToFromJson, and the unique_ptr needs the complete
// type to delete it.
DebugServerLauncher::~DebugServerLauncher() = default;

QString DebugServerLauncher::defaultProgram()
{
    return QDir::currentPath() + QLatin1Char('/') + programName;
}

bool DebugServerLauncher::parseListenPort(const QString &text, quint16 *port)
{
    bool ok = false;
    // Read as a wider number first, so that 70000 is refused here and not cut to 4464 by the cast
    // below. Spaces around the number are accepted.
    const uint value = text.trimmed().toUInt(&ok, 10);
    if (!ok || value == 0 || value > 65535)
        return false;
    if (port)
        *port = quint16(value);
    return true;
}

void DebugServerLauncher::setStarter(DetachedStarter *replacement)
{
    // The replacement is not owned and must live as long as it is set; null brings the system's
    // starter back.
    starter = replacement ? replacement : systemStarter.get();
}

void DebugServerLauncher::setAppliersSource(AppliersSource source)
{
    appliersSource = source ? std::move(source) : AppliersSource(editStateAppliers);
}

QString DebugServerLauncher::logPrefix(const char *method) const
{
    return QStringLiteral("TarnMain::%1():").arg(QLatin1String(method));
}

// Also used for warnings after which the caller carries on, so the return value of the caller, not
// this call, tells whether the action stopped.
void DebugServerLauncher::refuse(const QString &text)
{
    qCWarning(main_d).noquote() << logPrefix("startDebugServer") << text;
    if (session && session->ui())
        session->ui()->showWarning(refusalTitle, text);
}

bool DebugServerLauncher::startProgram()
{
    QString why;
    qint64 started = 0;
    if (!starter->startDetached(program, QStringList(), QDir::currentPath(), &started, &why)) {
        qCCritical(main_d).noquote() << "could not start debug server: " + program << why;
        return false;
    }
    // Taken over only after a successful start: a failed one leaves the process id of the program
    // started before.
    pid = started;
    qCDebug(main_d).noquote() << logPrefix("startDebugServer") << "started" << program << "pid=" << pid;
    return true;
}

bool DebugServerLauncher::startWithoutUnit()
{
    QSettings settings;
    const QString stored = settings.value(SetDbgUdpListenPort).toString();
    // Only checked, not handed on: the program reads the stored port itself.
    if (!parseListenPort(stored, nullptr)) {
        refuse(tr("The stored UDP listen port \"%1\" is no port from 1 to 65535; "
                  "the debug server was not started.")
                   .arg(stored));
        return false;
    }
    const QString why = StoredChoice::store(SetDbgUdpKlSerial, QString());
    // A serial number that cannot be cleared does not stop the start; the user is only warned that
    // the old unit may still be traced.
    if (!why.isEmpty())
        refuse(tr("The debug server may trace the unit traced before: %1").arg(why));
    return startProgram();
}

QByteArray DebugServerLauncher::adapterDebugTarget(quint16 port)
{
    const QString address = session ? session->adapterIpAddress() : QString();
    if (!isUsableTarget(address)) {
        refuse(tr("The chosen network adapter has no usable IPv4 address (\"%1\"); "
                  "nothing was stored, sent or started.")
                   .arg(address));
        return QByteArray();
    }
    return converter->dbgUdpTargetToJson(address, port, 1);
}

bool DebugServerLauncher::startDebugServer(const DebugServerRequest &request)
{
    KL_EditSettings *state = session ? session->editSettingsState : nullptr;
    // Null without a session or an editing state; the request is then carried out without touching
    // a unit.
    const std::shared_ptr<DebugSettingsAppliers> appliers = state ? appliersSource(state) : nullptr;

    quint16 port = 0;
    if (!parseListenPort(request.portText, &port)) {
        refuse(tr("The UDP listen port \"%1\" is no port from 1 to 65535; "
                  "nothing was stored, sent or started.")
                   .arg(request.portText));
        return false;
    }

    // Reset and stop count only when there are appliers. Without them their ticks are passed over,
    // so a request with both resetKl and startServer set still starts the program.
    const bool resetKl = request.resetKl && appliers;
    const bool stopClient = !resetKl && request.stopKlDbgClient && appliers;
    const bool startServer = !resetKl && !stopClient && request.startServer;
    QByteArray target;
    // Worked out before anything is stored, so that an adapter without a usable address leaves the
    // stored port and serial number as they were.
    if (startServer && appliers) {
        target = adapterDebugTarget(port);
        if (target.isEmpty())
            return false;
    }

    // The program reads both at its start: a port it cannot learn is never given to the unit.
    const QString why = StoredChoice::store(
        {{SetDbgUdpListenPort, port}, {SetDbgUdpKlSerial, session ? session->selectedSerial : QString()}});
    // A failed store ends the request only when the program is to be started, since it would read
    // an old port. Reset and stop do not depend on the stored values and go on after a warning.
    if (!why.isEmpty() && startServer) {
        refuse(tr("The UDP listen port %1 cannot be handed to the debug server (%2); "
                  "the unit was not pointed at it and the debug server was not started.")
                   .arg(port)
                   .arg(why));
        return false;
    }
    if (!why.isEmpty())
        refuse(StoredChoice::notKeptText(tr("The UDP listen port %1").arg(port), why));

    if (resetKl)
        return appliers->startProgramSettings();
    if (stopClient) {
        appliers->setEthernet(converter->dbgUdpTargetToJson(QStringLiteral("0.0.0.0"), 0, 0));
        return appliers->startProgramSettings();
    }
    if (startServer) {
        // The unit gets its new target before the process starts, and the result tells only
        // whether the process started.
        if (appliers) {
            appliers->setEthernet(target);
            appliers->setSystem(QByteArrayLiteral("{}"), false);
            appliers->startProgramSettings();
        }
        return startProgram();
    }
    // Reached when no action is left to do: the port and serial number have been offered to the
    // store, and the result is true even if they could not be kept.
    if (appliers)
        appliers->setSystem(QByteArrayLiteral("{}"), false);
    return true;
}
