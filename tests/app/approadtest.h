#pragma once
// The fixture of the road tests that run the whole program against simulated units on the
// loopback adapter: a private working folder (the units' settings images land there), the
// loopback adapter chosen as in an earlier run, the discovery broadcast on the shared
// discovery address and a send port that no other test program holds.
#include "tests/desktop/desktoptestsupport.h"
#include "tests/support/simunitprocess.h"

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class UnitSession;

namespace approad {

// Every simulated unit listens here for the tool's broadcasts.
extern const QString discoveryAddress;
// A production parameter file with all eight keys and usable values.
extern const QByteArray productionFile;

// An offset of the send port (from KLCP_SEND_PORT) that is free on the tool's address and
// on the discovery address; 0 when none is.
int freeBroadcastOffset();
// A TCP port of 127.0.0.1 that is free now, so programs side by side do not share the HTTP
// server's port; 0 when none is.
quint16 freeHttpPort();
// The object name of the machine's active state, empty without one.
QString activeState(const UnitSession &session);
// Once the program waits for a selection and has found the unit, selects it.
bool selectWhenFound(UnitSession &session, const QString &mac);

} // namespace approad

class AppRoadTest : public DesktopTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The arguments that put a simulated unit on loopbackAddress(host), listening on the
    // discovery address and the tool's send port.
    QStringList unitArguments(int host) const;
    // Starts one with those arguments and `extra`; null (and a failed expectation) when it
    // did not start. It is stopped when the test ends.
    SimUnitProcess *startUnit(int host, const QStringList &extra = QStringList());
    // The unit's own settings by key, by its "dump"; empty when it did not answer.
    static QMap<quint16, QByteArray> unitDump(SimUnitProcess &unit);
    // The unit's login flag by its dump; -1 when it did not answer.
    static int unitLoginFlag(SimUnitProcess &unit);
    // The unit's location name by its dump.
    static QString locationName(SimUnitProcess &unit);

    // For Tarn run as a process of its own: its settings, folders, single-instance marker
    // and timers under `home` (created), the loopback adapter chosen as in an earlier run,
    // the offscreen platform and the shared discovery address. Its working folder is
    // home + "/run".
    QProcessEnvironment tarnProcessEnvironment(const QString &home) const;
    // The path of the Tarn program beside the test program.
    static QString tarnProgram();

    // Set in a derived constructor to change it before SetUp.
    double timerScale = 0.1;

    QTemporaryDir work;
    QString savedCwd;
    int offset = 0;
    std::vector<std::unique_ptr<SimUnitProcess>> units;
};

// A road test that runs Tarn as a process of its own (see tarnProcessEnvironment): SetUp
// prepares `tarn` with its home under the work folder and its standard error forwarded;
// a Tarn still running when the test ends is killed.
class TarnProcessTest : public AppRoadTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Why Tarn cannot run in a mount namespace of its own here (that takes root and
    // unshare), empty when it can.
    static QString privateMountsUnavailable();
    // Starts `tarn` in a mount namespace of its own once the shell commands `mounts` ran
    // there, with Tarn's environment ($HOME, $TMPDIR, $XDG_CONFIG_HOME...).
    void startWithMounts(const QString &mounts, const QStringList &arguments);
    // path as Tarn's mount namespace shows it, to be read and written beside Tarn.
    QString seenByTarn(const QString &path) const;

    QString home;
    QProcess tarn;
};
