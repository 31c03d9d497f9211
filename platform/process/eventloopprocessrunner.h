#pragma once
// Runs a program while the calling thread's event loop goes on: windows repaint, timers and
// sockets are served during the wait, so a slow program never freezes the window. The
// caller's own slots may therefore run before run() returns.
#include "platform/process/processrunner.h"

class EventLoopProcessRunner : public ProcessRunner
{
public:
    // Standard output in `output`, standard error in `errorOutput`.
    ProcessResult run(const QString &program, const QStringList &arguments, int timeoutMs) override;
};
