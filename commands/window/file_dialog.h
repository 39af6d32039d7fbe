#pragma once
// The file dialog the page's commands ask the main window for
// (CommandHost::chooseFile): a FileChoice shown as a modal QFileDialog.

#include "commands/command_host.h"

#include <QString>

class QWidget;

// Shows `choice` as a modal dialog of `parent`; the path the user chose
// (for a save: with the default suffix added to a name typed without one,
// and approved in the overwrite question if that file exists), or empty
// when the user cancelled.
QString showFileDialog(QWidget* parent, const FileChoice& choice);
