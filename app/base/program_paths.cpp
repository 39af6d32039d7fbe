#include "app/base/program_paths.h"

#include "app/base/globals.h"

#include <QCoreApplication>

QString exeDir()
{
    return g_exeDir.isEmpty() ? QCoreApplication::applicationDirPath() + QLatin1Char('/')
                              : g_exeDir;
}

QString baseDir()
{
    QString folder = g_baseDir.isEmpty() ? exeDir() : g_baseDir;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString programFolder()
{
    QString folder = baseDir();
    while (folder.endsWith(QLatin1Char('/')) && folder.size() > 1)
        folder.chop(1);
    return folder;
}

QString programPath(const QString& relative)
{
    return relative.startsWith(QLatin1Char('/')) ? programFolder() + relative
                                                 : baseDir() + relative;
}
