#include "base/ui_texts.h"

#include "base/catalogue.h"
#include "base/logging.h"
#include "base/program_paths.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

namespace {

// The texts of the language set: written on the GUI thread when the
// language changes, read wherever a text is shown.
struct UiLanguage
{
    QMutex mutex;
    QString loadedFrom;  // the catalogues' folder and the language they were read for
    Catalogue texts;
};

UiLanguage& uiLanguage()
{
    static UiLanguage language;
    return language;
}

Catalogue loadCatalogue(const QString& name)
{
    QFile file(exeDir() + QStringLiteral("translations/") + name + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A catalogue larger than the limit is refused whole by readCatalogue.
    const QByteArray bytes = file.read(kMaxCatalogueBytes + 1);
    const std::optional<Catalogue> catalogue = readCatalogue(bytes);
    if (!catalogue)
        LOG_WARNING(QStringLiteral("Application Info: the catalogue %1 cannot be read")
                        .arg(file.fileName()));
    return catalogue.value_or(Catalogue());
}

// The catalogue names to look in for `code`, most particular first.
QStringList catalogueNames(const QString& code)
{
    QString name = code;
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    // A code names a catalogue file: nothing but letters and "_" may reach
    // the path.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z]{2,8}(_[A-Za-z0-9]{1,8})*$"));
    if (!form.match(name).hasMatch())
        return {};
    QStringList names{name};
    // Hong Kong writes traditional characters, as Taiwan does.
    if (name == QLatin1String("zh_HK"))
        names.append(QStringLiteral("zh_TW"));
    const int cut = name.indexOf(QLatin1Char('_'));
    if (cut > 0)
        names.append(name.left(cut));
    return names;
}

}  // namespace

QString languageOfLocale(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return QStringLiteral("en");
    return locale.name().replace(QLatin1Char('_'), QLatin1Char('-'));
}

void setUiLanguage(const QString& code)
{
    const QString language = code.isEmpty() ? languageOfLocale(QLocale::system()) : code;
    // The tray asks again whenever its menu opens: the files are read only
    // when the language (or the program folder) changed.
    const QString source = exeDir() + QLatin1Char('\n') + language;
    UiLanguage& ui = uiLanguage();
    {
        QMutexLocker lock(&ui.mutex);
        if (ui.loadedFrom == source)
            return;
    }
    Catalogue texts;
    const QStringList names = catalogueNames(language);
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        const Catalogue more = loadCatalogue(*it);
        for (auto entry = more.cbegin(); entry != more.cend(); ++entry)
            texts.insert(entry.key(), entry.value());
    }
    QMutexLocker lock(&ui.mutex);
    ui.texts = std::move(texts);
    ui.loadedFrom = source;
}

QString uiText(const char* key, const char* english)
{
    UiLanguage& ui = uiLanguage();
    QMutexLocker lock(&ui.mutex);
    const auto it = ui.texts.constFind(QLatin1String(key));
    return it != ui.texts.cend() ? it.value() : QString::fromUtf8(english);
}
