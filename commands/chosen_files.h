#pragma once
// The files the user chose in this run's save and open dialogs. The page may
// export to a ".pfd" file outside the program folder only when the user
// chose that very file in the save dialog, and import from one only when the
// user chose it in either dialog; any other path it names must lie inside
// the folder.

#include <QString>

enum class FileUse { Reading, Writing };

// Remembers a path the user chose in the save (`Writing`) or the open
// (`Reading`) dialog.
void rememberChosenFile(const QString& path, FileUse chosenFor);
// The path the page may use for `use`: inside the program folder (a
// relative path counts from there), or chosen by the user for that use (a
// file chosen for writing may be read too). Empty when it may not.
QString pageFilePath(const QString& path, FileUse use);
