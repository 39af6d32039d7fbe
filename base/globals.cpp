#include "base/globals.h"

#include <QCoreApplication>

cefApplication* g_application = nullptr;
bool g_quitRequested = false;
QString g_exeDir;
QString g_baseDir;

void quitOnce()
{
    if (g_quitRequested)
        return;
    g_quitRequested = true;
    // Queued, so that a quit asked for before the event loop runs is not
    // lost: it ends the loop as soon as it starts.
    if (g_application)
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
}
