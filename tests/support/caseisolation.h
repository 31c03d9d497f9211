#pragma once
// A test program run whole runs its cases one after another in one process, where ctest
// runs each in a process of its own. What a case leaves behind is taken away before the
// next one begins, so that each meets what a process of its own would: the program's
// folders as they were at the start, and an application not told to exit.
#include <QString>

namespace tarntest {

// Gives the program its folders under `home` ($HOME, the XDG folders and $TMPDIR) and
// empties them, the settings store's aside, after each case. Called once by main(), before
// the application object.
void isolateCases(const QString &home);

// A folder that lives as long as the test program and is kept between its cases, for what
// the program keeps for all of them (the shared signing keys).
QString programFolder();

} // namespace tarntest
