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
// The updater could not be moved into the program folder for lack of rights.
extern std::atomic<bool> g_updaterNeedsElevation;

// "tupdates/<kind>" below the program folder.
QString updateCacheFolder(const QString& kind);

// Deletes "tupdates/client", whatever package failed.
void clearUpdateCache();
// Moves the updater out of the ready client package into the program folder.
// When it cannot be placed there and the system offers no way to get the
// rights to, false, with `why` telling the user and `details` naming the
// folder (the cache is wiped); on other failures `why` stays empty.
bool prepareClientUpdate(QString* why = nullptr, QString* details = nullptr);
// Starts the updater with "-update" (the entry point calls it after the
// engine has shut down, when g_updatePending is set).
void launchUpdater();
// The version of `kind` ("client" or "html") installed here: the client's
// from the configuration; the page's as the last installed page package
// recorded it, or else the client's (the page came with it).
QString installedVersion(const QString& kind);
// Copies the ready HTML package over "view/" and records its version.
bool installHtmlPackage(const QString& version);
