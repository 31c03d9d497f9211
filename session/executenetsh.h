#pragma once
// Runs the Windows network shell "netsh" with a complete command line ("netsh ..."),
// hidden and awaited. The command line is split into arguments the way Windows would
// split it, so quoted rule names and program paths stay single arguments; no shell is
// involved. Where netsh does not exist (Linux) the run counts as one that cannot be
// started: it is logged and gives false.
class ProcessRunner;

// True when netsh could be started and ended with exit code 0.
bool ExecuteNetsh(const char *commandLine);

// The bound on one netsh run, in milliseconds.
int netshTimeoutMs();

// The runner that ExecuteNetsh uses; tests put a fake in place (null restores the real one).
ProcessRunner *netshRunner();
void setNetshRunner(ProcessRunner *runner);
