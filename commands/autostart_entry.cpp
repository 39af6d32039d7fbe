#include "commands/autostart_entry.h"

#include "base/program_paths.h"
#include "base/user_folders.h"
#include "platform/autostart.h"
#include "platform/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString autostartProgram()
{
    const QString executable = exeDir() + QStringLiteral("tesk");
    if (installedCopy()) {
        const QString launcher = QStandardPaths::findExecutable(QStringLiteral("tesk"));
        if (!launcher.isEmpty()
            && QFileInfo(launcher).canonicalFilePath() == QFileInfo(executable).canonicalFilePath())
            return launcher;
    }
    return QDir::toNativeSeparators(executable);
}

void moveOldAutostartEntry()
{
    platform::autostart().moveOldEntry(autostartProgram());
}
