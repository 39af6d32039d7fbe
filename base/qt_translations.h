#pragma once
// Qt's own texts in the program's language: the buttons and labels of Qt's
// dialogs (the file dialogs' "Save", "Cancel", "Look in:", a message box's
// "Yes" and "No"), from the catalogues the system keeps for Qt (Debian's
// qttranslations5-l10n, in QLibraryInfo's translations folder).

#include <QString>
#include <QStringList>

// The names of Qt's catalogues to try for a language code ("zh-HK"), most
// particular first: "zh_HK", then "zh_TW" (traditional characters), ...
QStringList qtCatalogueNames(const QString& code);
// Installs Qt's catalogue for `code` (the desktop's language when empty) in
// place of the one installed before; English where the system has none.
void followQtTranslations(const QString& code);
