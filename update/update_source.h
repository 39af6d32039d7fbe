#pragma once
// Where updates come from and whose signature they must carry. The program
// builds this from what was built into it (app/built_in_update_source.h);
// tests build their own with the test key. Nothing below reads a key from
// anywhere else, so a build without a key trusts no package at all.

#include <QByteArray>
#include <QString>

struct UpdateSource
{
    // The web service's base address, "https://host[:port][/path]".
    QString serviceBase;
    // The Ed25519 public key (32 bytes) packages must be signed with.
    QByteArray publicKey;

    // Updates are on: there is a key to verify packages with.
    bool configured() const;
};

// The service address to use: `overridden` (the TESK_UPDATE_SERVICE
// setting) when it is an http or https address, otherwise `builtIn`.
QString chooseServiceBase(const QString& builtIn, const QString& overridden);
