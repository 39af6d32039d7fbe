#pragma once
// A recording fake of the page commands' host (commands/command_host.h):
// the commands run on it as on the main window, without a window or a
// browser engine, and what they asked of the host is noted. A test that
// uses it links tesk_commands.

#include "commands/command_host.h"
#include "commands/pending_documents.h"
#include "shell/global_shortcut.h"

#include <QStringList>
#include <QVector>

#include <memory>

class FakeCommandHost : public CommandHost
{
public:
    PendingDocuments docs;
    // Real hot keys (through the platform's binding, which a test may fake);
    // none until makeHotKeys().
    std::unique_ptr<GlobalShortcut> shortcuts[2];
    bool bound[2] = {false, false};
    QString uiLanguage;
    int flushes = 0;
    bool monitor = true;
    int monitorRestarts = 0;
    int deviceLibrarySwitches = 0;
    bool updates = false;
    int updateChecks = 0;
    // What the last "checkUpdate" answers through, once its check ends.
    UpdateCheckAnswer updateCheckAnswer;
    QStringList loadedPages;
    int backs = 0, forwards = 0, quits = 0, hides = 0;
    bool tray = true;
    // The file dialogs asked for, and what the fake chooser answers to
    // each: the path the user "chose", or empty for a cancelled dialog.
    QVector<FileChoice> fileChoices;
    QString chosenFile;

    // Gives the host its two hot keys, bound to `showConf` and `testTool`.
    void makeHotKeys(const QString& showConf, const QString& testTool)
    {
        const QString keys[2] = {showConf, testTool};
        for (int i = 0; i < 2; ++i) {
            shortcuts[i] = std::make_unique<GlobalShortcut>();
            QObject::connect(shortcuts[i].get(), &GlobalShortcut::bindingSettled,
                             [this, i](bool b) { bound[i] = b; });
            bound[i] = shortcuts[i]->setShortcut(QKeySequence(keys[i], QKeySequence::NativeText));
        }
    }

    PendingDocuments& documents() override { return docs; }
    void flushPendingDocuments() override
    {
        ++flushes;
        docs.flush();
    }
    GlobalShortcut* hotKey(HotKey which) override { return shortcuts[int(which)].get(); }
    bool hotKeyBound(HotKey which) const override { return bound[int(which)]; }
    void setHotKeyBound(HotKey which, bool b) override { bound[int(which)] = b; }
    void setUiLanguage(const QString& language) override { uiLanguage = language; }
    bool hasProcessMonitor() const override { return monitor; }
    void restartProcessMonitor() override { ++monitorRestarts; }
    void switchDeviceLibrary() override { ++deviceLibrarySwitches; }
    bool updatesConfigured() const override { return updates; }
    void requestUpdateCheck(UpdateCheckAnswer answer) override
    {
        ++updateChecks;
        updateCheckAnswer = answer;
    }
    void loadLocalPage(const QString& relativePath) override { loadedPages << relativePath; }
    void goBack() override { ++backs; }
    void goForward() override { ++forwards; }
    void quitProgram() override
    {
        flushPendingDocuments();
        ++quits;
    }
    void hideToTray() override
    {
        flushPendingDocuments();
        ++hides;
    }
    bool trayAvailable() const override { return tray; }
    QString chooseFile(const FileChoice& choice) override
    {
        fileChoices << choice;
        return chosenFile;
    }
};
