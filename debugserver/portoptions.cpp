/*
 * Turns the two port options of the command line into settings. scanPortOptions collects them in a
 * PortOptions, with portValue converting each value and noting the refused ones, and
 * portOptionSettings maps the result to store keys.
 */
#include "debugserver/portoptions.h"

#include "debugserver/debugserverconstants.h"
#include "debugserver/portnumber.h"
#include "frame/tarnconstants.h"


namespace {

quint16 portValue(const QString &text, PortOptions *options)
{
    bool ok = false;
    const quint16 port = portFromText(text, &ok);
    // portFromText accepts empty text as 0; on the command line it is listed as refused too.
    if (!ok || text.trimmed().isEmpty())
        options->refusedValues.append(text);
    return port;
}

} // namespace

PortOptions scanPortOptions(const QStringList &arguments)
{
    PortOptions options;
    const int count = arguments.size();
    for (int i = 1; i < count; ++i) {
        if (arguments.at(i) == QLatin1String("-udp_listen_port")) {
            options.given = true;
            if (i + 1 < count) {
                ++i;
                // With "-udp_listen_port -tcp_dbg_forward_listen_port 5000" the UDP value is
                // refused and becomes 0, and the forward port is 5000.
                options.udpListenPort = portValue(arguments.at(i), &options);
                options.udpGiven = true;
            }
        }
        // Checked on the same position again: a value that is itself this option counts as it.
        if (arguments.at(i) == QLatin1String("-tcp_dbg_forward_listen_port")) {
            if (i + 1 >= count)
                break;
            ++i;
            options.forwardListenPort = portValue(arguments.at(i), &options);
            options.forwardGiven = true;
            options.given = true;
        }
    }
    return options;
}

QVariantMap portOptionSettings(const PortOptions &options)
{
    QVariantMap values;
    if (!options.given)
        return values;
    values.insert(SetCliTcpListenPort, 0);
    // The flag decides, not the number: a refused value is still written, as 0.
    if (options.udpGiven)
        values.insert(SetDbgUdpListenPort, options.udpListenPort);
    if (options.forwardGiven)
        values.insert(SetDbgTcpForwardListenPort, options.forwardListenPort);
    return values;
}
