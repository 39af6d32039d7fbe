#pragma once
// A compiled translation catalogue as the build writes it beside the
// program (translations/<language>.json, from po/<language>.po): one JSON
// object of key and translated text. The file is read as untrusted: a
// catalogue that is not such an object, or is larger than anything we ship,
// is refused whole, and entries that are not a short key and a text are left
// out.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

using Catalogue = QHash<QString, QString>;

constexpr int kMaxCatalogueBytes = 1 << 20;
constexpr int kMaxCatalogueKey = 64;
constexpr int kMaxCatalogueText = 4096;

std::optional<Catalogue> readCatalogue(const QByteArray& json);
