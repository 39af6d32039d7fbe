#pragma once
// Process-wide values shared by the application shell and the parts it
// starts. All are read and written on the Qt main thread.

#include <QString>

class cefApplication;

// The application object once it has started (init()); only the shell
// itself dereferences it, the parts below it only test it for null.
extern cefApplication* g_application;
// Set by the first request to end the program; later requests do nothing.
extern bool g_quitRequested;
// The program folder followed by "/", base of every file path of the program
// (read through program_paths.h).
extern QString g_exeDir;
extern QString g_baseDir;

// Ends the event loop, once.
void quitOnce();
