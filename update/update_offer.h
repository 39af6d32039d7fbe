#pragma once
// The offer in the update service's answer (its "ret" object), read as the
// untrusted input it is: which packages will be fetched, and the version
// and release notes the service may name for the user. The texts are plain
// text, bounded, without control or direction-override characters; they
// are shown as text, never as markup.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

// A version longer than this is not shown at all (cut short it would name
// another version).
constexpr int kMaxOfferVersionChars = 40;
// Notes longer than this are cut and end in "…".
constexpr int kMaxOfferNotesChars = 2000;

struct UpdateOffer
{
    // The kinds that will be downloaded ("client", then "html"), each only
    // when the offer gives its package's address.
    QStringList kinds;
    // A program package was on offer, but this copy's program is the
    // package manager's to update (an installed copy).
    bool programForPackageManager = false;
    QString version;
    QString notes;
};

// The offer in `ret`. `installedCopy`: the program packages are the system's
// package manager's, so only page packages are fetched.
UpdateOffer readUpdateOffer(const QJsonObject& ret, bool installedCopy);

// `value` as plain text to show: empty unless it is a JSON string; control
// characters and direction overrides removed (line breaks kept only when
// `multiline`, at most one empty line in a row), trimmed, and cut at
// `maxChars` characters with "…" (never inside a character).
QString plainOfferText(const QJsonValue& value, int maxChars, bool multiline);
