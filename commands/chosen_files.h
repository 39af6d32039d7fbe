#pragma once
// The files the user chose in this run's save and open dialogs. The page may
// export to a ".pfd" file outside the document folders (document_folders.h)
// only when the user chose that very file in the save dialog, and import
// from one only when the user chose it in either dialog; any other path it
// names must lie inside those folders.

#include <QString>

enum class FileUse { Reading, Writing };

// Remembers a path the user chose in the save (`Writing`) or the open
// (`Reading`) dialog.
void rememberChosenFile(const QString& path, FileUse chosenFor);
// The path the page may use for `use`: inside the document folders (a
// relative path counts from the program folder), or chosen by the user for
// that use (a file chosen for writing may be read too). Empty when it may
// not.
QString pageFilePath(const QString& path, FileUse use);

// Reads the file the page names for reading (as pageFilePath() allows): a
// regular file of a sane size, read from the folder that was checked.
bool readPageFile(const QString& path, QByteArray* bytes);
// Replaces the file the page names for writing (as pageFilePath() allows)
// with `bytes`, atomically, in the folder that was checked.
bool writePageFile(const QString& path, const QByteArray& bytes);
