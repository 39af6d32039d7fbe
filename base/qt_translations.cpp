#include "base/qt_translations.h"

#include "base/ui_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

QStringList qtCatalogueNames(const QString& code)
{
    QString name = code;
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QString base = name.section(QLatin1Char('_'), 0, 0);
    // Qt names its Chinese catalogues by region: the simplified characters
    // are China's, the traditional ones Taiwan's (and Hong Kong's).
    if (name == QLatin1String("zh") || name == QLatin1String("zh_CN")
        || name == QLatin1String("zh_SG"))
        return {QStringLiteral("zh_CN")};
    if (base == QLatin1String("zh"))
        return {QStringLiteral("zh_TW")};
    if (name == base)
        return {name};
    return {name, base};
}

void followQtTranslations(const QString& code)
{
    static std::unique_ptr<QTranslator> installed;
    static QString followed;
    const QString language = code.isEmpty() ? languageOfLocale(QLocale::system()) : code;
    // The tray asks whenever its menu opens: a catalogue is read once.
    if (language == followed)
        return;
    followed = language;
    auto next = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    bool found = false;
    for (const QString& name : qtCatalogueNames(language))
        if ((found = next->load(QStringLiteral("qtbase_") + name, folder)))
            break;
    if (installed)
        QCoreApplication::removeTranslator(installed.get());
    installed.reset();
    if (found) {
        QCoreApplication::installTranslator(next.get());
        installed = std::move(next);
    }
}
