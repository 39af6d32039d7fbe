#pragma once
// main() for tests that make real Qt WebEngine views in their own process:
// the engine wants its settings in place before the application object. Its
// cache and storage go to a private temporary folder, not the user's.

#include "browser/engine_settings.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#define TESK_WEBENGINE_TEST_MAIN(TestObject)                                                       \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        QTemporaryDir engineFolder;                                                                \
        EngineSettings settings = programEngineSettings();                                         \
        settings.cachePath = engineFolder.path();                                                  \
        prepareEngineProcess(settings);                                                            \
        QApplication app(argc, argv);                                                              \
        app.setQuitOnLastWindowClosed(false);                                                      \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
