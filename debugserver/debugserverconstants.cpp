/*
 * Defines the file names, settings keys and logging categories that the debug server's code
 * shares.
 */
#include "debugserver/debugserverconstants.h"

const QString serverLogDirName = QStringLiteral("DebugServerLogs");
const QString serverLogFileName = QStringLiteral("Debug_Server_log.txt");
const QString traceFilePrefix = QStringLiteral("KL-UDP-DbgSrv");
const QString cliCommandsFileName = QStringLiteral("KlnCliCommands.txt");

// The key's text is made from the identifier, so renaming a variable also changes the key, and a
// value stored under the old one is no longer found.
#define DBGSRV_NAMED(name) const QString name = QStringLiteral(#name);

DBGSRV_NAMED(SetCliTcpListenPort)
DBGSRV_NAMED(SetDbgTcpForwardListenPort)
DBGSRV_NAMED(SetDbgUdpListenAdapterIntf)
DBGSRV_NAMED(SetDbgUdpListenAdapterName)
DBGSRV_NAMED(CliCmdsFileLocation)
DBGSRV_NAMED(SetDbgTcpForwardDestination)

Q_LOGGING_CATEGORY(opt_d, "opt_d")
Q_LOGGING_CATEGORY(opt_l, "opt_l")
