#include "update/package/signed_answer.h"

#include "update/package/package_signature.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QByteArray& context()
{
    static const QByteArray bytes(kSignedAnswerContext);
    return bytes;
}

// Base64 as the envelope carries it: the standard alphabet, and nothing
// else (QByteArray::fromBase64 alone skips what it does not know).
bool decodeStrict(const QString& text, QByteArray* bytes)
{
    const auto result = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result || text.toLatin1() != result.decoded.toBase64())
        return false;
    *bytes = result.decoded;
    return true;
}

}  // namespace

OpenedAnswer openSignedAnswer(const QByteArray& envelope, const QByteArray& publicKey)
{
    OpenedAnswer opened;
    const QJsonDocument document = QJsonDocument::fromJson(envelope);
    if (!document.isObject())
        return opened;
    const QJsonObject object = document.object();
    const QJsonValue signedPart = object.value(QStringLiteral("signed"));
    const QJsonValue signature = object.value(QStringLiteral("signature"));
    if (!signedPart.isString() && !signature.isString()) {
        opened.status = SignedAnswerStatus::Unsigned;
        return opened;
    }
    opened.status = SignedAnswerStatus::BadSignature;
    QByteArray answer, signatureBytes;
    if (!signedPart.isString() || !signature.isString()
        || !decodeStrict(signedPart.toString(), &answer)
        || !decodeStrict(signature.toString(), &signatureBytes)
        || !verifyDetached(context(), answer, signatureBytes, publicKey))
        return opened;
    opened.status = SignedAnswerStatus::Verified;
    opened.answer = answer;
    return opened;
}

QByteArray signAnswer(const QByteArray& answer, const QByteArray& secretKey)
{
    const QByteArray signature = signDetached(context(), answer, secretKey);
    if (signature.isEmpty())
        return QByteArray();
    const QJsonObject envelope{
        {QStringLiteral("signed"), QString::fromLatin1(answer.toBase64())},
        {QStringLiteral("signature"), QString::fromLatin1(signature.toBase64())}};
    return QJsonDocument(envelope).toJson(QJsonDocument::Compact);
}
