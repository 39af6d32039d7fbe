#pragma once
// The update cache below the program folder ("tupdates/<kind>/" with its
// "temp" and "ready" folders) and the two ways a ready package is
// installed: the HTML package copied over "view/" at once, the client
// package replaced by the Updater program after the client has exited.

#include "update/package/package_folder.h"

#include <QString>

#include <atomic>

// A client update is ready; the entry point starts the updater at exit.
extern std::atomic<bool> g_updatePending;
// The updater could not be moved into the program folder for lack of
// rights: the installed one installs with administrator rights.
extern std::atomic<bool> g_updaterNeedsElevation;

// "tupdates/<kind>" below the program folder.
QString updateCacheFolder(const QString& kind);

// Deletes "tupdates/client", whatever package failed.
void clearUpdateCache();
// Moves the updater out of the ready client package into the program folder.
// When it cannot be placed there, the install needs administrator rights:
// those are asked for only where the system can (pkexec) and only for the
// installed Updater when nothing of it can be changed by the user's programs
// (unprotectedReason); otherwise false, with `why` telling the user and
// `details` naming the folder (the cache is wiped). On other failures `why`
// stays empty.
bool prepareClientUpdate(QString* why = nullptr, QString* details = nullptr);
// Starts the installed updater with "-update", or, when the install needs
// administrator rights, with "-update-elevated" and the kept package (the
// entry point calls it after the engine has shut down, when g_updatePending
// is set).
void launchUpdater();
// The version of `kind` ("client" or "html") installed here: the client's
// from the configuration; the page's as the last installed page package
// recorded it, or else the client's (the page came with it).
QString installedVersion(const QString& kind);
// Copies the ready HTML package over "view/" and records its version.
bool installHtmlPackage(const QString& version);
