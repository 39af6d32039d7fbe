#pragma once
// The language of the program's own texts: the tray menu, the update
// dialog, the file dialogs' titles, the messages it shows. Each text is
// written in English where it is used, as uiText("key", "English"); the
// translations come from the same catalogues as the page's, compiled by the
// build into translations/<language>.json beside the executable
// (tools/catalogues.py, from po/<language>.po).

#include <QLocale>
#include <QString>

// Shows the program's texts in `code` ("zh", "zh-TW", "de-DE"): its own
// catalogue first ("zh_TW"), then its base language's ("zh"), then English.
// An empty code is the desktop's language.
void setUiLanguage(const QString& code);
// The language code the page and the configuration use for a locale:
// "zh_TW" -> "zh-TW"; the C locale is "en".
QString languageOfLocale(const QLocale& locale);

// The text `key` in the language set; `english` where no catalogue has it.
QString uiText(const char* key, const char* english);
