#pragma once
// The main window: frameless, of the configured client size, covered by the
// web view that shows "view/index.html". It receives every page query
// (onJsMessage), handles maximise and restore itself and hands the rest to
// the command dispatcher (command_registry.h), as the commands' host
// (command_host.h). Closing it only hides it. It owns the profile documents
// the page works on (pending_documents.h).

#include "base/client_conf.h"
#include "base/query_callback.h"
#include "commands/command_host.h"
#include "commands/pending_documents.h"

#include <QRect>
#include <QSize>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>

class GlobalShortcut;
class ProcessMoniter;
class QThread;
class SystemTray;
class TeskWebView;

// The window's size from the configuration key "clientSize" ("width,height").
// Without the key, or without two positive numbers, 800 x 600.
QSize clientSizeFromConf(const ConfMap& conf);

// The title the window carries: the product's model name.
extern const char kProductModelName[];

// The page's address: "view/index.html" in the page's folder.
QUrl mainPageUrl();

// Whether the page query `request` names a command that runs a modal loop,
// which must not run inside the engine's delivery of the query.
bool queryRunsModalLoop(const QString& request);

class tesk : public QWidget, public CommandHost
{
    Q_OBJECT
public:
    tesk();
    ~tesk() override;

    void setupTray();
    // Writes every changed profile document (PendingDocuments::flush).
    void flushPendingDocuments() override;
    PendingDocuments& documents() override { return m_documents; }
    void restartProcessMonitor() override;
    // Asks the monitor to stop; its thread ends within one poll step.
    void stopProcessMonitor();
    // Loads program folder + `relativePath` (which starts with "/") into the
    // current browser.
    void loadLocalPage(const QString& relativePath) override;
    void dispatchCommand(QString funcname, QVariantMap params, CallbackPtr callback);

    // The rest of what the commands need of their host.
    GlobalShortcut* hotKey(HotKey which) override;
    bool hotKeyBound(HotKey which) const override;
    void setHotKeyBound(HotKey which, bool bound) override;
    void setUiLanguage(const QString& language) override;
    bool hasProcessMonitor() const override { return m_monitor != nullptr; }
    void requestUpdateCheck(UpdateCheckAnswer answer) override
    {
        emit updateCheckRequested(answer);
    }
    void switchDeviceLibrary() override { emit deviceLibraryChangeRequested(); }
    void goBack() override;
    void goForward() override;
    void quitProgram() override { oncloseApp(); }
    void hideToTray() override;
    bool trayAvailable() const override;
    QString chooseFile(const FileChoice& choice) override;

    TeskWebView* webView() const { return m_webView; }
    GlobalShortcut* confShortcut() const { return m_confShortcut; }
    GlobalShortcut* testShortcut() const { return m_testShortcut; }
    SystemTray* tray() const { return m_tray; }
    ProcessMoniter* processMonitor() const { return m_monitor; }

    bool confShortcutBound = false;
    bool testShortcutBound = false;

    // The program has a key to verify update packages with; without one,
    // "checkUpdate" says updates are not configured, and the page offers
    // no check ("getUpdateState").
    void setUpdatesConfigured(bool configured) { m_updatesConfigured = configured; }
    bool updatesConfigured() const override { return m_updatesConfigured; }

signals:
    // The page asked for an update check ("checkUpdate"); `answer` takes
    // its outcome.
    void updateCheckRequested(UpdateCheckAnswer answer);
    void deviceLibraryChangeRequested();

public slots:
    void quitApp();
    void finishLoading(bool);
    void reload_currentPage();
    void onJsMessage(const QString& name, const CallbackPtr& callbackPtr);
    void onSystemtrayActive(QSystemTrayIcon::ActivationReason reason);
    void onCurrentPropChanged(int propIndex, int proMode);
    void onshowWidget();
    void oncloseApp();
    void showMouseConf();
    void showDebug();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Writes the window's size to the configuration ("clientSize").
    void keepWindowSize();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The program's texts in the language the configuration holds now
    // (another copy or the page may have changed it).
    void followConfiguredLanguage();

    SystemTray* m_tray = nullptr;
    QThread* m_monitorThread = nullptr;
    ProcessMoniter* m_monitor = nullptr;
    GlobalShortcut* m_confShortcut = nullptr;
    GlobalShortcut* m_testShortcut = nullptr;
    TeskWebView* m_webView = nullptr;
    QRect normalGeometry;
    PendingDocuments m_documents;
    bool m_updatesConfigured = false;
    bool m_trayNoticeShown = false;
    QTimer m_sizeKeeper;
};
