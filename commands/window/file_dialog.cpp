#include "commands/window/file_dialog.h"

#include <QFileDialog>

QString showFileDialog(QWidget* parent, const FileChoice& choice)
{
    const bool save = choice.purpose == FileChoice::Purpose::Save;
    QFileDialog dialog(parent, choice.title, choice.folder);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(choice.filters);
    if (!choice.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(choice.defaultSuffix);
    // Qt adds the suffix to a desktop dialog's answer only after that
    // dialog asked its overwrite question about the name without it, so
    // "mode2" would replace an existing "mode2.pfd" unasked. Qt's own
    // dialog adds it first and asks about the file it will answer.
    if (save)
        dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}
