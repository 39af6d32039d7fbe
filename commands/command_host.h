#pragma once
// What the page commands need from the window that received the query, and
// nothing more: a handler's signature says what it may touch. The main
// window (commands/window/tesk.h) is the program's one host; tests and the
// fuzzer drive every command through a fake one, without a browser engine.

#include <QString>
#include <QStringList>

#include <functional>

class GlobalShortcut;
class PendingDocuments;

// The two system-wide hot keys.
enum class HotKey { ShowConf, TestTool };

// Takes the outcome of an update check, as the page reads it.
using UpdateCheckAnswer = std::function<void(const QString& pageAnswer)>;

// A file the user is asked to choose in a file dialog.
struct FileChoice
{
    enum class Purpose { Save, Open };
    Purpose purpose = Purpose::Open;
    QString title;        // in the user's language
    QStringList filters;  // "Mode files (*.pfd)", the first one selected
    QString folder;       // where the dialog starts
    // Added to a name typed without it, before an existing file's overwrite
    // question is asked: the path answered is the one the user approved.
    QString defaultSuffix;
};

class CommandHost
{
public:
    virtual ~CommandHost() = default;

    // The profile documents the page works on (one owner: the host).
    virtual PendingDocuments& documents() = 0;
    // Writes every changed profile document.
    virtual void flushPendingDocuments() = 0;

    // The hot key for `which`, or none; and whether its last binding
    // succeeded (the flag "getConf" and "setConf" answer).
    virtual GlobalShortcut* hotKey(HotKey which) = 0;
    virtual bool hotKeyBound(HotKey which) const = 0;
    virtual void setHotKeyBound(HotKey which, bool bound) = 0;
    // The program's own texts (the tray menu, its dialogs) speak `language`
    // from now on; empty: the desktop's language.
    virtual void setUiLanguage(const QString& language) = 0;

    // The process monitor: whether there is one, and a restart that reads
    // the mode bindings again.
    virtual bool hasProcessMonitor() const = 0;
    virtual void restartProcessMonitor() = 0;

    // Online updates: whether the program has a key to verify them with,
    // and an interactive check.
    // The configuration names another device library: the program loads it
    // and the page lists its mice.
    virtual void switchDeviceLibrary() = 0;

    virtual bool updatesConfigured() const = 0;
    // `answer` gets what the check came to, as the page reads it (a JSON
    // object: update/update_check_outcome.h), once the check knows it.
    virtual void requestUpdateCheck(UpdateCheckAnswer answer) = 0;

    // The page shown: program folder + `relativePath` (which starts with
    // "/"), and its history.
    virtual void loadLocalPage(const QString& relativePath) = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;

    // Ends the program (the pending documents written first), or hides the
    // window and stays in the tray (written too).
    virtual void quitProgram() = 0;
    virtual void hideToTray() = 0;
    // Whether the desktop shows a tray the program's icon sits in: without
    // one, a hidden window could never be brought back.
    virtual bool trayAvailable() const = 0;

    // Asks the user for a file in a modal dialog of the window; the path
    // chosen (and, for a save, approved), or empty when the user cancelled.
    virtual QString chooseFile(const FileChoice& choice) = 0;
};
