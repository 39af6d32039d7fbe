#include "base/catalogue.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

std::optional<Catalogue> readCatalogue(const QByteArray& json)
{
    if (json.size() > kMaxCatalogueBytes)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    static const QRegularExpression keyForm(QStringLiteral("^[A-Za-z0-9_.]+$"));
    Catalogue catalogue;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString() || it.key().size() > kMaxCatalogueKey
            || !keyForm.match(it.key()).hasMatch())
            continue;
        const QString text = it.value().toString();
        if (text.size() <= kMaxCatalogueText)
            catalogue.insert(it.key(), text);
    }
    return catalogue;
}
