// Settings and user-interface commands: the client configuration, macro
// recording, file dialogs, the programs offered for a mode, and navigation.
// Their registry entries are settingsCommandEntries() (command_registry.h).

#include "automation/hook_handler.h"
#include "base/client_configuration.h"
#include "base/program_paths.h"
#include "base/ui_texts.h"
#include "base/user_folders.h"
#include "commands/argument_readings.h"
#include "commands/autostart_entry.h"
#include "commands/chosen_files.h"
#include "commands/command_host.h"
#include "commands/command_registry.h"
#include "commands/program_choices.h"
#include "device/device_library_choice.h"
#include "platform/autostart.h"
#include "platform/desktop_hand_off.h"
#include "platform/installed_programs.h"
#include "platform/platform.h"
#include "platform/process_list.h"
#include "shell/global_shortcut.h"
#include "shell/system_tray.h"

#include <QCoreApplication>
#include <QDir>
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

void getConf(CommandHost& host, const QVariantMap&, const CallbackPtr& callback)
{
    const ConfMap& conf = clientConfiguration().clientConf();
    if (conf.isEmpty())
        callback->Failure(0,
                          QStringLiteral("cant find conf.xml"));  // a later answer is not delivered
    CommandHost* h = &host;                                       // lives as long as its hot keys
    whenShortcutsSettled(
        {host.hotKey(HotKey::ShowConf), host.hotKey(HotKey::TestTool)}, [h, callback] {
            QJsonObject object;
            const ConfMap& conf = clientConfiguration().clientConf();
            for (auto it = conf.cbegin(); it != conf.cend(); ++it) {
                QString value = it.value();
                if (it.key() == QLatin1String("showConf"))
                    value += QLatin1Char(',') + flag(h->hotKeyBound(HotKey::ShowConf));
                else if (it.key() == QLatin1String("testTool"))
                    value += QLatin1Char(',') + flag(h->hotKeyBound(HotKey::TestTool));
                object.insert(it.key(), value);
            }
            callback->Success(QString::fromUtf8(
                QJsonDocument(QJsonArray{object}).toJson(QJsonDocument::Compact)));
        });
}

// Binds the hot key the configuration key names, when it names one.
void rebindHotKey(CommandHost& host, HotKey which, const QString& keys)
{
    if (GlobalShortcut* shortcut = host.hotKey(which))
        host.setHotKeyBound(which,
                            shortcut->setShortcut(QKeySequence(keys, QKeySequence::NativeText)));
}

void setConf(CommandHost& host, const QVariantMap& params, const CallbackPtr& callback)
{
    const QString key = readText(params, QStringLiteral("confKey"));
    const QString value = readText(params, QStringLiteral("confValue"));
    if (key == QLatin1String("autoStart"))
        platform::autostart().setEnabled(value == QLatin1String("true"), autostartProgram());
    if (key == QLatin1String("showConf"))
        rebindHotKey(host, HotKey::ShowConf, value);
    if (key == QLatin1String("language"))
        host.setUiLanguage(value);  // the tray menu speaks the new language at once
    if (key == QLatin1String("testTool"))
        rebindHotKey(host, HotKey::TestTool, value);

    ClientConfiguration& conf = clientConfiguration();
    // The installed version is the update's to record, never the page's:
    // lowered, it would let an old signed package be installed again.
    if (key == QLatin1String("version"))
        return callback->Failure(0, QStringLiteral("can't find conf name"));
    const bool deviceLibrary = key == QLatin1String("deviceLibrary");
    if (deviceLibrary) {
        // A library of the program folder, by its file name (empty: this
        // copy's default); a configuration from before the choice existed
        // gains the attribute.
        if (!value.isEmpty()
            && (!isPlainLibraryName(value) || !QFileInfo(exeDir() + value).isFile()))
            return callback->Failure(0, QStringLiteral("deviceLibrary refused: no such library "
                                                       "in the program folder"));
        if (!conf.contains(key))
            conf.insertValue(key, QString());
    }
    if (!conf.setValue(key, value))
        callback->Failure(
            0, QStringLiteral("can't find conf name"));  // a later answer is not delivered
    // A document that does not parse keeps the file as it is; a file that
    // cannot be replaced keeps the change in memory for the next write.
    if (conf.writeAttribute(key, value) == ClientConfiguration::WriteResult::NotParsed)
        return;
    if (deviceLibrary)
        host.switchDeviceLibrary();

    // A hot key's answer is whether the desktop bound it, once it has said.
    const bool showConf = key == QLatin1String("showConf");
    if (showConf || key == QLatin1String("testTool")) {
        const HotKey which = showConf ? HotKey::ShowConf : HotKey::TestTool;
        CommandHost* h = &host;  // lives as long as its hot keys
        whenShortcutsSettled({host.hotKey(which)}, [h, which, callback] {
            callback->Success(flag(h->hotKeyBound(which)));
        });
        return;
    }
    callback->Success(QStringLiteral("modify conf sucess"));
}

void checkUpdate(CommandHost& host, const QVariantMap&, const CallbackPtr& callback)
{
    // A build without an update key has online updates off: say so rather
    // than pretend to look.
    if (!host.updatesConfigured())
        return callback->Failure(0, QStringLiteral("updates are not configured in this build"));
    // Answered once the check knows what it came to (the latest version,
    // an offer, or why it could not tell), so the page always has
    // something to say: update/update_check_outcome.h.
    host.requestUpdateCheck([callback](const QString& outcome) { callback->Success(outcome); });
}

// Whether this copy offers updates at all, and whether its program is the
// system package manager's to update: {"configured":true,"installedCopy":false}.
void getUpdateState(CommandHost& host, const QVariantMap&, const CallbackPtr& callback)
{
    const QJsonObject state{{QStringLiteral("configured"), host.updatesConfigured()},
                            {QStringLiteral("installedCopy"), installedCopy()}};
    callback->Success(QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact)));
}

void confChanged(CommandHost& host, const QVariantMap&, const CallbackPtr& callback)
{
    if (!host.hasProcessMonitor())
        return;
    host.flushPendingDocuments();
    host.restartProcessMonitor();
    callback->Success(QStringLiteral("confChanged"));
}

// The window's close button: the program stays in the tray where the
// desktop has one and the user chose so; without a tray a hidden window
// could never come back, so the program ends (its documents written).
void closeApp(CommandHost& host, const QVariantMap&, const CallbackPtr& callback)
{
    const ConfMap& conf = clientConfiguration().clientConf();
    const auto it = conf.find(QStringLiteral("closeFunc"));
    if (it != conf.end() && *it != QLatin1String("closeapp") && host.trayAvailable())
        host.hideToTray();
    else if (it != conf.end())
        host.quitProgram();
    callback->Success(QStringLiteral("modify conf sucess"));
}

// ---- macro recording -------------------------------------------------------

void startRecord(CommandHost&, const QVariantMap&, const CallbackPtr& callback)
{
    hook_handler::startRecording();
    callback->Success(QStringLiteral("startRecord success!"));
}

void stopRecord(CommandHost&, const QVariantMap&, const CallbackPtr& callback)
{
    hook_handler::stopRecording();
    callback->Success(QStringLiteral("stopRecord success"));
}

// ---- file dialogs ----------------------------------------------------------

// What a dialog answers when the user closed it without choosing: the page
// takes this failure as no error, and its wait ends.
const char kCancelled[] = "cancelled";

// A mode's export: a file the user names and approves.
FileChoice exportChoice()
{
    FileChoice choice;
    choice.purpose = FileChoice::Purpose::Save;
    choice.title = uiText("dialogExportMode", "Export mode");
    choice.filters =
        QStringList{uiText("dialogModeFiles", "Mode files") + QStringLiteral(" (*.pfd)")};
    choice.folder = QDir::homePath();
    // "mode2" becomes "mode2.pfd" in the dialog itself, before it asks
    // whether to replace an existing file: the page writes the very path
    // the user approved.
    choice.defaultSuffix = QStringLiteral("pfd");
    return choice;
}

FileChoice importChoice()
{
    FileChoice choice;
    choice.title = uiText("dialogImportMode", "Import mode");
    choice.filters =
        QStringList{uiText("dialogModeFiles", "Mode files") + QStringLiteral(" (*.pfd)")};
    choice.folder = QDir::homePath();
    return choice;
}

FileChoice programChoice()
{
    FileChoice choice;
    choice.title = uiText("dialogChooseProgram", "Choose a program");
    // Programs carry no suffix here, so the filter shows every file.
    choice.filters = QStringList{uiText("dialogAllFiles", "All files") + QStringLiteral(" (*)")};
    choice.folder = QDir::homePath();
    return choice;
}

// Asks the host for a file: the path chosen, or the cancel answer.
void answerChoice(CommandHost& host, const FileChoice& choice, const CallbackPtr& callback,
                  const std::function<void(const QString&)>& remember)
{
    const QString path = host.chooseFile(choice);
    if (path.isEmpty())
        return callback->Failure(0, QString::fromLatin1(kCancelled));
    remember(path);
    callback->Success(QDir::toNativeSeparators(path));
}

void saveFileDialog(CommandHost& host, const QVariantMap&, const CallbackPtr& callback)
{
    answerChoice(host, exportChoice(), callback,
                 [](const QString& path) { rememberChosenFile(path, FileUse::Writing); });
}

void openFileDialog(CommandHost& host, const QVariantMap&, const CallbackPtr& callback)
{
    answerChoice(host, importChoice(), callback,
                 [](const QString& path) { rememberChosenFile(path, FileUse::Reading); });
}

void openFileDialogExe(CommandHost& host, const QVariantMap&, const CallbackPtr& callback)
{
    // A program is bound by its path, never read or written through it.
    answerChoice(host, programChoice(), callback, [](const QString&) {});
}

// The programs a mode can be bound to without a file dialog: the running
// ones and the installed applications.
void listPrograms(CommandHost&, const QVariantMap&, const CallbackPtr& callback)
{
    const QVector<ProgramChoice> choices =
        programChoices(platform::processList().runningPrograms(),
                       platform::installedPrograms().installedPrograms(),
                       QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    callback->Success(QString::fromUtf8(programChoicesJson(choices)));
}

// ---- navigation --------------------------------------------------------------

void openUrl(CommandHost&, const QVariantMap& params, const CallbackPtr& callback)
{
    // A web address goes to the desktop when the user just clicked or typed
    // on the page's main frame, and not too often; a file, a folder or
    // another program's scheme, a call of a script alone, or one too many
    // is refused and said so, not reported opened.
    const QUrl url(readText(params, QStringLiteral("url")), QUrl::TolerantMode);
    const HandOffRefusal refusal = handToDesktop(url, callback->userGesture());
    if (refusal != HandOffRefusal::None)
        return callback->Failure(0,
                                 QStringLiteral("openUrl refused: ") + handOffRefusalText(refusal));
    callback->Success(QStringLiteral("open successed"));
}

void loadurl(CommandHost& host, const QVariantMap& params, const CallbackPtr&)
{
    host.loadLocalPage(readText(params, QStringLiteral("url")));
}

void goback(CommandHost& host, const QVariantMap&, const CallbackPtr& callback)
{
    host.goBack();
    callback->Success(QStringLiteral("goback"));
}

void goforward(CommandHost& host, const QVariantMap&, const CallbackPtr& callback)
{
    host.goForward();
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
        {"getUpdateState", {}, &getUpdateState},
        {"closeApp", {}, &closeApp},
        {"startRecord", {}, &startRecord},
        {"stopRecord", {}, &stopRecord},
        {"saveFileDialog", {}, &saveFileDialog, true},
        {"openFileDialog", {}, &openFileDialog, true},
        {"openUrl", {"url"}, &openUrl},
        {"openFileDialogExe", {}, &openFileDialogExe, true},
        {"confChanged", {}, &confChanged},
        {"listPrograms", {}, &listPrograms},
    };
}
