#pragma once
// Crash reporting: a crash writes "<dump folder>/<guid>.dmp" and starts the
// reporter program with the dump's path. Installed once per process by the
// application object, before the single-instance probe.

#include <QString>

// Installs the handler for `dumpFolder`; later calls do nothing.
void installCrashHandler(const QString& dumpFolder);
// The reporter started after a crash. A relative name is always
// <program folder>/<name>, whatever the current directory holds. Returns
// the resolved path.
QString setReporter(const QString& program);
