#include "update/update_check_outcome.h"

#include <QJsonDocument>
#include <QJsonObject>

QString UpdateCheckOutcome::name(Kind kind)
{
    switch (kind) {
    case Kind::Latest: return QStringLiteral("latest");
    case Kind::Found: return QStringLiteral("found");
    case Kind::DialogOpen: return QStringLiteral("dialogOpen");
    case Kind::PackageManager: return QStringLiteral("packageManager");
    case Kind::Off: return QStringLiteral("off");
    case Kind::Unreachable: return QStringLiteral("unreachable");
    case Kind::ServiceError: return QStringLiteral("serviceError");
    case Kind::Unreadable: return QStringLiteral("unreadable");
    case Kind::Unsigned: return QStringLiteral("unsigned");
    case Kind::BadSignature: return QStringLiteral("badSignature");
    case Kind::Expired: return QStringLiteral("expired");
    case Kind::Stale: return QStringLiteral("stale");
    }
    return QStringLiteral("unreadable");
}

QString UpdateCheckOutcome::pageAnswer() const
{
    QJsonObject answer{{QStringLiteral("outcome"), name(kind)}};
    if (!version.isEmpty())
        answer.insert(QStringLiteral("version"), version);
    if (!details.isEmpty())
        answer.insert(QStringLiteral("details"), details);
    return QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
}
