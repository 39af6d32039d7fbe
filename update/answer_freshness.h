#pragma once
// How fresh a signed answer of the update service is (its signature is
// checked first: update/package/signed_answer.h). An answer names when it
// was issued and until when it holds; the client takes none that has
// expired, and none issued before the last one it took, so an answer
// recorded on the way can be played back neither for ever nor over a newer
// one. The last issue time taken is kept per user (userStateFolder()),
// replaced atomically, and only ever grows.

#include <QJsonObject>
#include <QString>

struct AnswerTimes
{
    qint64 issued = 0;   // seconds since 1970-01-01 UTC
    qint64 expires = 0;  // likewise; after `issued`
};

// The answer's "issued" and "expires": both whole numbers of seconds, the
// expiry after the issue time. False (and `times` untouched) otherwise.
bool readAnswerTimes(const QJsonObject& answer, AnswerTimes* times);

enum class AnswerFreshness {
    Fresh,
    Expired,  // `now` is at or past the expiry
    Older,    // issued before the last answer taken
};
AnswerFreshness judgeAnswer(const AnswerTimes& times, qint64 now, qint64 lastTaken);

// Where the last issue time taken is kept; empty when the user has no
// state folder (nothing is recorded, and every unexpired answer is taken).
QString answerRecordPath();
// The issue time recorded at `path`; 0 when there is none (or it is not one).
qint64 lastTakenIssue(const QString& path);
// Records `issued` at `path` unless a later one is there already: written
// beside it and renamed over it, so a crash leaves the old record or the
// new one. False when it could not be written (or `path` is empty).
bool recordTakenIssue(const QString& path, qint64 issued);
