#pragma once
// The folder for this user's sockets and locks: only this user may make or
// open anything in it. Normally the session's XDG_RUNTIME_DIR, used as it
// is or not at all: it is never changed, since a folder of this user's that
// others share (/tmp, when root's session names it) would lock everyone
// else out. Without a private one (a bare X session, a cron job, su), a
// shared temporary folder is no choice either: another user could make the
// expected folder there first and keep this program from starting. The
// fallback is a folder below the user's own cache folder, made with mode
// 0700 and checked to be this user's; without a cache folder there is none.

#include <QString>

struct RuntimeFolder
{
    QString path;  // empty: no folder only this user owns could be had
    // Set when the session's folder was not used, saying why and where the
    // channel went instead (for the log).
    QString note;
};

// `runtimeDir` is XDG_RUNTIME_DIR, `cacheHome` the user's cache folder
// (base/user_folders.h: userBaseFolder; empty when the user has none).
RuntimeFolder privateRuntimeFolder(const QString& runtimeDir, const QString& cacheHome);
