#pragma once
// The user's own XDG base folders, for the desktop's files the program
// reads and writes (the autostart entry, KDE's settings, the applications):
// the variable when it names an absolute path, otherwise the fallback below
// the home folder; empty when neither is a folder of this user's (HOME unset,
// relative or missing, or a folder everyone may write to, such as /tmp).
// Without one the store is off, it never moves to a shared folder. The rule
// is base/user_folders.h's userBaseFolder() (the two bottom layers share no
// code).

#include <QString>

QString xdgUserFolder(const char* variable, const char* fallback);
