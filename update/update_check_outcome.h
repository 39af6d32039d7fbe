#pragma once
// What an update check came to, as the one who asked is told: the page's
// "checkUpdate" answers with pageAnswer(), a JSON object whose "outcome"
// the settings screen turns into words:
//   {"outcome":"latest"}                      nothing newer
//   {"outcome":"found","version":"2.1"}       the update dialog is open ("version" when named)
//   {"outcome":"dialogOpen"}                  an update dialog was open already
//   {"outcome":"packageManager","version":..} only a program package, which the
//                                             system's package manager installs here
//   {"outcome":"off"}                         no update key in this build
//   {"outcome":"unreachable","details":...}   no connection to the service
//   {"outcome":"serviceError","details":...}  the service answered an HTTP error
//   {"outcome":"unreadable","details":...}    the answer could not be read
//   {"outcome":"unsigned","details":...}      the answer carried no signature
//   {"outcome":"badSignature","details":...}  its signature is not the release key's
//   {"outcome":"expired","details":...}       a signed answer past its expiry
//   {"outcome":"stale","details":...}         issued before an answer already taken
// "details" is for the curious: the address, the HTTP status, the error.

#include <QString>

struct UpdateCheckOutcome
{
    enum class Kind {
        Latest,
        Found,
        DialogOpen,
        PackageManager,
        Off,
        Unreachable,
        ServiceError,
        Unreadable,
        Unsigned,
        BadSignature,
        Expired,
        Stale,
    };
    Kind kind = Kind::Unreachable;
    QString version;
    QString details;

    // The outcome's name as the page reads it ("latest", "found", …).
    static QString name(Kind kind);
    QString pageAnswer() const;
};
