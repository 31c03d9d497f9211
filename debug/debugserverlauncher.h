#pragma once
// Starts the debug server program VlkKlDebugServer and points the unit's debug output at
// it. The two programs meet only in the shared persistent settings: the listen port and
// the traced unit's serial number are written there before every start, so the program
// reads the current values. The program is started detached and without arguments; each
// start starts another process.
//
// What goes to the unit goes through the editing state's appliers; the debug target that
// the unit is given is always the chosen adapter's own address, never one from outside.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class KL_EditSettings;
class ToFromJson;
class UnitSession;

// Starts a program detached from this one.
class DetachedStarter
{
public:
    virtual ~DetachedStarter() = default;
    // True once the program runs; pid receives its process id, why the reason of a failure.
    virtual bool startDetached(const QString &program, const QStringList &arguments, const QString &workDir,
                               qint64 *pid, QString *why) = 0;
};

class SystemDetachedStarter : public DetachedStarter
{
public:
    bool startDetached(const QString &program, const QStringList &arguments, const QString &workDir, qint64 *pid,
                       QString *why) override;
};

// The editing state's settings appliers that the debug-server start uses.
class DebugSettingsAppliers
{
public:
    virtual ~DebugSettingsAppliers() = default;
    virtual bool setEthernet(const QByteArray &json) = 0;
    virtual bool setSystem(const QByteArray &json, bool keepChangedFlag) = 0;
    virtual bool startProgramSettings() = 0;
};

// What the debug-server dialog asks for. The three actions are alternatives, tested in
// the order resetKl, stopKlDbgClient, startServer; only the first ticked one counts.
struct DebugServerRequest
{
    QString portText; // the listen port as the user typed it
    bool resetKl = false;
    bool stopKlDbgClient = false;
    bool startServer = false;
};

class DebugServerLauncher : public QObject
{
    Q_OBJECT

public:
    // The appliers of the registered editing state; null without one.
    using AppliersSource = std::function<std::shared_ptr<DebugSettingsAppliers>(KL_EditSettings *state)>;

    // program: the debug server's path. converter: the JSON converter of the debug target
    // (a private one when null).
    DebugServerLauncher(UnitSession *session, const QString &program, ToFromJson *converter = nullptr,
                        QObject *parent = nullptr);
    ~DebugServerLauncher() override;

    // The program in the working folder, where Tarn expects it.
    static QString defaultProgram();
    // A listen port as typed or stored: a decimal number from 1 to 65535. Anything else
    // (0, a number that would have to be cut to 16 bits, text) is refused.
    static bool parseListenPort(const QString &text, quint16 *port);

    void setProgram(const QString &path) { program = path; }
    QString programPath() const { return program; }
    // Replace the process start and the editing state's appliers (tests).
    void setStarter(DetachedStarter *starter);
    void setAppliersSource(AppliersSource source);

    // The menu action while no unit is being edited: forgets the traced unit and starts the
    // program on the stored port. False, and nothing started, when the stored port is no
    // port or the program could not be started.
    bool startWithoutUnit();
    // The dialog's OK. False when nothing was done because of a refusal (a bad port, no
    // adapter address) or when the program could not be started.
    bool startDebugServer(const DebugServerRequest &request);

    // The process id of the last program started; 0 before the first.
    qint64 lastPid() const { return pid; }

private:
    bool startProgram();
    // The unit's debug target JSON for the chosen adapter's own address; empty (and the
    // user told why) when the adapter has no usable address.
    QByteArray adapterDebugTarget(quint16 port);
    void refuse(const QString &text);
    QString logPrefix(const char *method) const;

    UnitSession *const session;
    QString program;
    ToFromJson *converter;
    std::unique_ptr<ToFromJson> ownConverter;
    std::unique_ptr<DetachedStarter> systemStarter;
    DetachedStarter *starter;
    AppliersSource appliersSource;
    qint64 pid = 0;
};
