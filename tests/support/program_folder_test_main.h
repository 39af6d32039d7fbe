#pragma once
// main() for tests that need the real application object: the test binary
// copies itself into a private copy of the staged program folder and runs
// from there, so the application object finds its conf.xml, device library
// and page beside it, and nothing is written into the build tree.

#include "app/cefapplication.h"
#include "base/globals.h"
#include "browser/client_handler.h"
#include "browser/engine_settings.h"
#include "tests/support/program_folder.h"
#include "tests/support/program_scope.h"

#include <QtTest>

// The engine wants its settings before the application object exists, and
// the client handler must outlive it.
#define TESK_PROGRAM_FOLDER_TEST_MAIN(TestObject)                                                  \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        if (!qEnvironmentVariableIsSet("TESK_TEST_RELOCATED"))                                     \
            return relocateIntoProgramFolder(argc, argv);                                          \
        prepareEngineProcess(programEngineSettings());                                             \
        ClientHandler handler;                                                                     \
        installClientHandler(&handler);                                                            \
        int result;                                                                                \
        {                                                                                          \
            cefApplication app(argc, argv);                                                        \
            ProgramScope program(app.applicationDirPath());                                        \
            g_application = &app;                                                                  \
            TestObject test;                                                                       \
            QTEST_SET_MAIN_SOURCE_PATH                                                             \
            result = QTest::qExec(&test, argc, argv);                                              \
            g_application = nullptr;                                                               \
        }                                                                                          \
        installClientHandler(nullptr);                                                             \
        return result;                                                                             \
    }
