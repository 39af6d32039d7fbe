// Settings and user-interface commands: the client configuration, macro
// recording, file dialogs and navigation.
// Their registry entries are settingsCommandEntries() (command_registry.h).

#include "automation/hook_handler.h"
#include "base/client_configuration.h"
#include "base/program_paths.h"
#include "base/user_folders.h"
#include "browser/browser_page.h"
#include "browser/client_handler.h"
#include "browser/external_scheme_handler.h"
#include "commands/argument_readings.h"
#include "commands/chosen_files.h"
#include "commands/command_registry.h"
#include "commands/tesk.h"
#include "platform/autostart.h"
#include "platform/platform.h"
#include "platform/shell.h"
#include "shell/global_shortcut.h"
#include "shell/system_tray.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>

#include <functional>
#include <memory>

namespace {

// Flags travel as one character: U+0001 for true, U+0000 for false.
QString flag(bool value)
{
    return QString(QChar(value ? 1 : 0));
}

QString documentsFolder()
{
    return QDir::homePath() + QStringLiteral("/Documents");
}

// The command that starts this program at login. An installed copy is
// started through its launcher on the search path (/usr/bin/tesk), which
// stays right when the package manager moves the program folder.
QString programFile()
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

// ---- the program's own settings ------------------------------------------

// Runs `answer` once the desktop has said whether each of `shortcuts` is
// bound: at once for an X session; through a desktop's shortcut service
// when it answers (it answers within its time limit, bound or not), so the
// page is never told "bound" of a key the desktop did not bind.
void whenShortcutsSettled(const QList<GlobalShortcut*>& shortcuts, std::function<void()> answer)
{
    auto waiting = std::make_shared<int>(0);
    auto connections = std::make_shared<QList<QMetaObject::Connection>>();
    for (GlobalShortcut* shortcut : shortcuts) {
        if (!shortcut || shortcut->isSettled())
            continue;
        ++*waiting;
        connections->append(QObject::connect(shortcut, &GlobalShortcut::bindingSettled, shortcut,
                                             [waiting, connections, answer](bool) {
                                                 if (*waiting == 0 || --*waiting > 0)
                                                     return;
                                                 for (const QMetaObject::Connection& c :
                                                      qAsConst(*connections))
                                                     QObject::disconnect(c);
                                                 answer();
                                             }));
    }
    if (*waiting == 0)
        answer();
}

void getConf(tesk& window, const QVariantMap&, const CallbackPtr& callback)
{
    const ConfMap& conf = clientConfiguration().clientConf();
    if (conf.isEmpty())
        callback->Failure(0,
                          QStringLiteral("cant find conf.xml"));  // a later answer is not delivered
    QPointer<tesk> guard(&window);
    whenShortcutsSettled({window.confShortcut(), window.testShortcut()}, [guard, callback] {
        if (!guard)
            return;
        QJsonObject object;
        const ConfMap& conf = clientConfiguration().clientConf();
        for (auto it = conf.cbegin(); it != conf.cend(); ++it) {
            QString value = it.value();
            if (it.key() == QLatin1String("showConf"))
                value += QLatin1Char(',') + flag(guard->confShortcutBound);
            else if (it.key() == QLatin1String("testTool"))
                value += QLatin1Char(',') + flag(guard->testShortcutBound);
            object.insert(it.key(), value);
        }
        callback->Success(
            QString::fromUtf8(QJsonDocument(QJsonArray{object}).toJson(QJsonDocument::Compact)));
    });
}

void setConf(tesk& window, const QVariantMap& params, const CallbackPtr& callback)
{
    const QString key = readText(params, QStringLiteral("confKey"));
    const QString value = readText(params, QStringLiteral("confValue"));
    if (key == QLatin1String("autoStart"))
        platform::autostart().setEnabled(value == QLatin1String("true"), programFile());
    if (key == QLatin1String("showConf") && window.confShortcut())
        window.confShortcutBound =
            window.confShortcut()->setShortcut(QKeySequence(value, QKeySequence::NativeText));
    if (key == QLatin1String("language") && window.tray())
        window.tray()->setLanguage(value);  // the menu speaks the new language at once
    if (key == QLatin1String("testTool") && window.testShortcut())
        window.testShortcutBound =
            window.testShortcut()->setShortcut(QKeySequence(value, QKeySequence::NativeText));

    ClientConfiguration& conf = clientConfiguration();
    // The installed version is the update's to record, never the page's:
    // lowered, it would let an old signed package be installed again.
    if (key == QLatin1String("version"))
        return callback->Failure(0, QStringLiteral("can't find conf name"));
    if (!conf.setValue(key, value))
        callback->Failure(
            0, QStringLiteral("can't find conf name"));  // a later answer is not delivered
    // A document that does not parse keeps the file as it is; a file that
    // cannot be replaced keeps the change in memory for the next write.
    if (conf.writeAttribute(key, value) == ClientConfiguration::WriteResult::NotParsed)
        return;

    // A hot key's answer is whether the desktop bound it, once it has said.
    QPointer<tesk> guard(&window);
    if (key == QLatin1String("showConf"))
        whenShortcutsSettled({window.confShortcut()}, [guard, callback] {
            if (guard)
                callback->Success(flag(guard->confShortcutBound));
        });
    else if (key == QLatin1String("testTool"))
        whenShortcutsSettled({window.testShortcut()}, [guard, callback] {
            if (guard)
                callback->Success(flag(guard->testShortcutBound));
        });
    else
        callback->Success(QStringLiteral("modify conf sucess"));
}

void checkUpdate(tesk& window, const QVariantMap&, const CallbackPtr& callback)
{
    // A build without an update key has online updates off: say so rather
    // than pretend to look.
    if (!window.updatesConfigured())
        return callback->Failure(0, QStringLiteral("updates are not configured in this build"));
    emit window.updateCheckRequested();
    callback->Success(QStringLiteral("checkUpdate success"));
}

void confChanged(tesk& window, const QVariantMap&, const CallbackPtr& callback)
{
    if (!window.processMonitor())
        return;
    window.flushPendingDocuments();
    window.restartProcessMonitor();
    callback->Success(QStringLiteral("confChanged"));
}

void closeApp(tesk& window, const QVariantMap&, const CallbackPtr& callback)
{
    const ConfMap& conf = clientConfiguration().clientConf();
    const auto it = conf.find(QStringLiteral("closeFunc"));
    if (it != conf.end() && *it == QLatin1String("closeapp"))
        window.oncloseApp();
    else if (it != conf.end())
        window.quitApp();
    callback->Success(QStringLiteral("modify conf sucess"));
}

// ---- macro recording -------------------------------------------------------

void startRecord(tesk&, const QVariantMap&, const CallbackPtr& callback)
{
    hook_handler::startRecording();
    callback->Success(QStringLiteral("startRecord success!"));
}

void stopRecord(tesk&, const QVariantMap&, const CallbackPtr& callback)
{
    hook_handler::stopRecording();
    callback->Success(QStringLiteral("stopRecord success"));
}

// ---- file dialogs ----------------------------------------------------------

void saveFileDialog(tesk& window, const QVariantMap&, const CallbackPtr& callback)
{
    const QString path = QFileDialog::getSaveFileName(
        &window, QStringLiteral("SaveFileDialog"), documentsFolder(), QStringLiteral("pfd(*.pfd)"));
    rememberChosenFile(path, FileUse::Writing);
    if (!path.isEmpty())
        callback->Success(path);
}

void openFileDialog(tesk& window, const QVariantMap&, const CallbackPtr& callback)
{
    const QString path = QFileDialog::getOpenFileName(
        &window, QStringLiteral("OpenFileDialog"), documentsFolder(), QStringLiteral("pfd(*.pfd)"));
    rememberChosenFile(path, FileUse::Reading);
    if (!path.isEmpty())
        callback->Success(path);
}

void openFileDialogExe(tesk& window, const QVariantMap&, const CallbackPtr& callback)
{
    // Programs carry no suffix here, so the filter shows every file.
    const QString path = QFileDialog::getOpenFileName(&window, QStringLiteral("OpenFileDialog"),
                                                      documentsFolder(), QStringLiteral("(*)"));
    if (!path.isEmpty())
        callback->Success(QDir::toNativeSeparators(path));
}

// ---- navigation --------------------------------------------------------------

void openUrl(tesk&, const QVariantMap& params, const CallbackPtr& callback)
{
    // A web address goes to the desktop; a file, a folder or another
    // program's scheme is refused and said so, not reported opened.
    const QUrl url(readText(params, QStringLiteral("url")), QUrl::TolerantMode);
    if (!mayOpenWithDesktop(url))
        return callback->Failure(
            0, QStringLiteral("openUrl refused: only http, https and spotify addresses open"));
    platform::shell().openWithDesktop(url.toString(QUrl::FullyEncoded));
    callback->Success(QStringLiteral("open successed"));
}

void loadurl(tesk& window, const QVariantMap& params, const CallbackPtr&)
{
    window.loadLocalPage(readText(params, QStringLiteral("url")));
}

void goback(tesk&, const QVariantMap&, const CallbackPtr& callback)
{
    if (BrowserPage* browser = currentBrowser())
        browser->triggerAction(QWebEnginePage::Back);
    callback->Success(QStringLiteral("goback"));
}

void goforward(tesk&, const QVariantMap&, const CallbackPtr& callback)
{
    if (BrowserPage* browser = currentBrowser())
        browser->triggerAction(QWebEnginePage::Forward);
    callback->Success(QStringLiteral("goforward"));
}

}  // namespace

QVector<CommandEntry> settingsCommandEntries()
{
    return {
        {"loadurl", {"url"}, &loadurl},
        {"goback", {}, &goback},
        {"goforward", {}, &goforward},
        {"getConf", {}, &getConf},
        {"setConf", {"confKey", "confValue"}, &setConf},
        {"checkUpdate", {}, &checkUpdate},
        {"closeApp", {}, &closeApp},
        {"startRecord", {}, &startRecord},
        {"stopRecord", {}, &stopRecord},
        {"saveFileDialog", {}, &saveFileDialog, nullptr, true},
        {"openFileDialog", {}, &openFileDialog, nullptr, true},
        {"openUrl", {"url"}, &openUrl},
        {"openFileDialogExe", {}, &openFileDialogExe, nullptr, true},
        {"confChanged", {}, &confChanged},
    };
}
