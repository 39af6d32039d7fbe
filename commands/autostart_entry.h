#pragma once
// What starts this program when the user logs on: the command, and the
// move of an entry an older copy left under its old name.

#include <QString>

// The command that starts this program at login. An installed copy is
// started through its launcher on the search path (/usr/bin/tesk), which
// stays right when the package manager moves the program folder.
QString autostartProgram();

// An old log-on entry becomes the current one, once, at start.
void moveOldAutostartEntry();
