#pragma once
// Names of the debug server program: its log and trace files, the completion file, the
// settings keys only it uses, and the logging categories of its Options dialog. The
// keys it shares with Tarn and the categories app_*, main_* come from frame/tarnconstants.h.
#include <QLoggingCategory>
#include <QString>

extern const QString serverLogDirName;    // archive folder of logs and trace files
extern const QString serverLogFileName;   // the program's own log file
extern const QString traceFilePrefix;     // first part of the trace file name
extern const QString cliCommandsFileName; // completion list in the working directory

// Keys of the shared settings store (organisation "Velkor", application "Tarn").
extern const QString SetCliTcpListenPort;
extern const QString SetDbgTcpForwardListenPort;
extern const QString SetDbgUdpListenAdapterIntf;
extern const QString SetDbgUdpListenAdapterName;
extern const QString CliCmdsFileLocation;
// The one host besides this PC that may receive the forwarded debug stream; empty: none.
extern const QString SetDbgTcpForwardDestination;

Q_DECLARE_LOGGING_CATEGORY(opt_d)
Q_DECLARE_LOGGING_CATEGORY(opt_l)
