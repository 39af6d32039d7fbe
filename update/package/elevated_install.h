#pragma once
// Installing a client update with administrator rights, when the program
// folder is not the user's to write and the desktop can ask for the rights
// (pkexec). The rights go only to code and files that no process of the
// user's can change between the question and the install:
//  - the Updater that runs elevated is the installed one, in the program
//    folder, and it and every folder above it are root's alone
//    (unprotectedReason); a copy in the user's update cache is never run so;
//  - it takes the signed package the client downloaded, copies it into a
//    folder of its own in the program folder's update cache (root's alone
//    as well), checks the copy's signature, kind and version again there,
//    and installs only what it unpacked from that copy.

#include "update/package/client_install.h"

#include <QByteArray>
#include <QString>

// Why `path` is not safe from other users ("" when it is): it and every
// folder above it must be reached without a symbolic link, be owned by root
// or by `owner`, and be writable by nobody else. A folder above it that
// others may write to passes only with the sticky bit (as /tmp has it),
// where nobody can rename or delete what is not theirs. The program passes
// root (0) as `owner`; tests pass their own user to try the rules without
// the rights.
QString unprotectedReason(const QString& path, uint owner = 0);

// The version of the client that the configuration in `programFolder` names.
QString configuredClientVersion(const QString& programFolder);

// Copies the package at `userPackage` (a plain file, opened without
// following a link and without blocking) into a new folder of its own in
// `install`'s update cache, which must be safe from others
// (unprotectedReason with `owner`), then checks and unpacks that copy as
// the client does (unpackPackageFile: signed with `publicKey`, a client
// package, newer than configuredClientVersion()) into the install's ready
// folder. True with the package's version in `version`; false with the
// reason in `error`, the ready folder gone and nothing else changed.
bool stageElevatedPackage(const QString& userPackage, const ClientInstall& install,
                          const QByteArray& publicKey, uint owner, QString* version,
                          QString* error);
