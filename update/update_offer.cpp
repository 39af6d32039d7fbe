#include "update/update_offer.h"

namespace {

bool directionOverride(char16_t c)
{
    // Embeddings, overrides and isolates can make a text read as another.
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E
           || c == 0x200F || c == 0x061C;
}

bool controlCharacter(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

}  // namespace

QString plainOfferText(const QJsonValue& value, int maxChars, bool multiline)
{
    if (!value.isString())
        return QString();
    // Read no more than a page of it, whatever the service sent.
    const QString text = value.toString().left(maxChars * 2 + 16);
    QString out;
    out.reserve(text.size());
    int breaks = 0;  // line breaks in a row
    for (int i = 0; i < text.size(); ++i) {
        char16_t c = text.at(i).unicode();
        if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            continue;
        if (c == '\r' || c == 0x2028 || c == 0x2029)
            c = '\n';
        if (c == '\n') {
            if (!multiline) {
                c = ' ';
            } else {
                if (++breaks <= 2)
                    out += QLatin1Char('\n');
                continue;
            }
        }
        if (c == '\t')
            c = ' ';
        if (controlCharacter(c) || directionOverride(c))
            continue;
        breaks = 0;
        out += QChar(c);
    }
    out = out.trimmed();
    if (out.size() <= maxChars)
        return out;
    int cut = maxChars - 1;
    if (cut > 0 && out.at(cut - 1).isHighSurrogate())
        --cut;
    return out.left(cut).trimmed() + QChar(0x2026);
}

UpdateOffer readUpdateOffer(const QJsonObject& ret, bool installedCopy)
{
    UpdateOffer offer;
    const QStringList wanted = ret.value(QStringLiteral("deployment"))
                                   .toString()
                                   .split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QString client = ret.value(QStringLiteral("clientPackage")).toString();
    const QString html = ret.value(QStringLiteral("devicePackage")).toString();
    // Only what can be fetched counts: an offer without an address would
    // open a window that downloads nothing and waits for ever.
    if (wanted.contains(QStringLiteral("client")) && !client.isEmpty()) {
        if (installedCopy)
            offer.programForPackageManager = true;
        else
            offer.kinds << QStringLiteral("client");
    }
    if (wanted.contains(QStringLiteral("html")) && !html.isEmpty())
        offer.kinds << QStringLiteral("html");
    const QString version =
        plainOfferText(ret.value(QStringLiteral("version")), kMaxOfferVersionChars + 1, false);
    if (version.size() <= kMaxOfferVersionChars)
        offer.version = version;
    offer.notes = plainOfferText(ret.value(QStringLiteral("notes")), kMaxOfferNotesChars, true);
    return offer;
}
