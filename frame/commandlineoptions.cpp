/*
 * Turns the argument list into a CommandLineOptions in one loop over a shared index. The tests are
 * separate ifs, not an else chain, so their order matters: once an option has moved the index to
 * its value, the tests below it see that value as an argument. Bad numbers do not stop the
 * parsing, but a production file with the wrong number of keys ends it at once.
 */
#include "frame/commandlineoptions.h"

#include "frame/accesscode.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"

namespace {

// Text that is no decimal number, or one too large for an int, becomes 0.
int decimalOrZero(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

CommandLineOptions CommandLineOptions::parse(const QStringList &args, quint16 basePort)
{
    CommandLineOptions options;
    options.broadcastPort = basePort;
    // Not an option of the pass: any argument that is exactly "-noswupgr", even an option's value.
    options.noSwUpgr = args.contains(QStringLiteral("-noswupgr"));
    const int count = args.size();

    for (int i = 0; i < count; ++i) {
        // Every test reads args[i] afresh: an option with a value moves i on to its value.
        auto valueFollows = [&]() { return i + 1 < count; };

        if (args[i] == QLatin1String("-udp_broadcast_nr")) {
            if (valueFollows()) {
                ++i;
                // The value is an offset on the port reached so far, so repeated options add up:
                // 57985 with "5" gives 57990, and a second "5" gives 57995. An offset of 7551
                // would give 65536, which is refused and leaves the port as it was.
                const int port = int(options.broadcastPort) + decimalOrZero(args[i]);
                if (port >= 1 && port <= 65535)
                    options.broadcastPort = quint16(port);
                else
                    qCCritical(main_d).noquote() << "-udp_broadcast_nr: port out of range:" << port;
            }
            qCDebug(main_d).noquote() << QStringLiteral("BCST_BROADCAST_PORT=%1").arg(options.broadcastPort);
        }
        if (args[i] == QLatin1String("-debug"))
            options.debugMode = true;
        if (args[i] == QLatin1String("-encrypt"))
            options.encrypt = true;
        if (args[i] == QLatin1String("-no_iostat"))
            options.ioStatusPolling = false;
        if (isAccessCodeCandidate(args[i])
            && isAccessCodeAccepted(args[i], accessCodeScrambler(), TarnConfig::accessCodes()))
            options.allowEditFixedSettings = true;
        if ((args[i] == QLatin1String("-production_mac") || args[i] == QLatin1String("-mac_to_select")) && valueFollows()) {
            // The value still runs through the tests below: "-mac_to_select -eps" stores "-eps"
            // and also sets eraseSettings, while "-mac_to_select -debug" leaves debugMode alone,
            // as that test stands above.
            ++i;
            options.macToSelect = args[i];
        }
        if (args[i] == QLatin1String("-production_ini") && valueFollows()) {
            ++i;
            int keysFound = 0;
            const ProductionParams params = ProductionParams::read(args[i], &keysFound);
            options.productionIniKeysFound = keysFound;
            // Just the error is taken over, so parameters from an earlier, complete file remain in
            // production; callers must look at productionIniFailed first.
            if (keysFound != ProductionParams::expectedKeyCount) {
                options.productionIniFailed = true;
                options.production.error = params.error;
                return options;
            }
            options.production = params;
        }
        if (args[i] == QLatin1String("-sw_dnld_url") && valueFollows()) {
            ++i;
            options.swDnldUrl = args[i];
            options.swDnldUrlGiven = true;
        }
        if (args[i] == QLatin1String("-sim_iostatus"))
            options.simIoStatusRequested = true;
        if (args[i] == QLatin1String("-sim_crash"))
            options.simCrash = true;
        if (args[i] == QLatin1String("-eps"))
            options.eraseSettings = true;
        if (args[i] == QLatin1String("-force_update"))
            options.forceUpdate = true;
        if (args[i] == QLatin1String("-udp_dbg_port") && valueFollows()) {
            ++i;
            // The low 16 bits are kept instead of refusing the number: 70000 becomes 4464, and -1
            // becomes 65535.
            options.udpDbgPort = quint16(decimalOrZero(args[i]) & 0xFFFF);
        }
    }
    return options;
}
