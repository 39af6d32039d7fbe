#pragma once
// Where updates come from and whose signature they must carry. The program
// builds this from what was built into it (app/built_in_update_source.h);
// tests build their own with the test key. Nothing below reads a key from
// anywhere else, so a build without a key trusts no package at all.

#include <QByteArray>
#include <QString>

struct UpdateSource
{
    // The web service's base address, "https://host[:port][/path]" (http
    // only to this machine); empty: none that may be used.
    QString serviceBase;
    // The Ed25519 public key (32 bytes) packages and the service's answers
    // must be signed with.
    QByteArray publicKey;

    // Updates are on: there is a key to verify packages with, and a
    // service to ask.
    bool configured() const;
};

// Whether the client may ask the update service at `address`: https with a
// host, or plain http only to this machine (127.0.0.0/8, ::1, "localhost"),
// where the loopback stand-in for the service runs in tests. A name that
// merely leads to this machine ("localhost.", another name in /etc/hosts)
// is not taken for it.
bool isUsableServiceAddress(const QString& address);

// The service address to use: `overridden` (the TESK_UPDATE_SERVICE
// setting) when it is set and usable, otherwise `builtIn` when that is
// usable, otherwise none (updates off). A refused override is logged, once
// a call, with the address that is used instead.
QString chooseServiceBase(const QString& builtIn, const QString& overridden);
