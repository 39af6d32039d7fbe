#pragma once
// The update service's answer to a check, signed with the release key that
// signs the packages. Without a signature anyone between the client and the
// service could answer "nothing newer" for ever, or offer an old update
// again; signed, an answer can only be held back until it expires (its
// freshness is the check's business: update/answer_freshness.h).
//
// On the wire the answer is a JSON object of two strings:
//   {"signed":"<base64 of the answer's bytes>","signature":"<base64, 64 bytes>"}
// The signature (verifyDetached) covers kSignedAnswerContext followed by
// the answer's bytes exactly as they travel, so nothing is decoded or
// re-encoded before it is checked. The answer itself is the JSON object
// the service always sent ("code", "ret") with two members more, "issued"
// and "expires": seconds since 1970-01-01 UTC.

#include <QByteArray>

// What the release key's signature of an answer is made over first.
constexpr char kSignedAnswerContext[] = "tesk update answer 1\n";

enum class SignedAnswerStatus {
    Verified,      // `answer` holds the signed bytes
    Unsigned,      // a JSON object, but not a signed answer
    BadSignature,  // a signed answer whose signature is not the key's
    NotAnAnswer,   // not a JSON object at all
};

struct OpenedAnswer
{
    SignedAnswerStatus status = SignedAnswerStatus::NotAnAnswer;
    QByteArray answer;  // only when Verified
};

// Checks `envelope`, as the service sent it, against `publicKey`.
OpenedAnswer openSignedAnswer(const QByteArray& envelope, const QByteArray& publicKey);
// The envelope of `answer` signed with `secretKey` (the service's side, and
// the tests'); empty when the key is not a 64-byte secret key.
QByteArray signAnswer(const QByteArray& answer, const QByteArray& secretKey);
