#include "commands/window/tesk.h"

#include "automation/process_moniter.h"
#include "base/client_configuration.h"
#include "base/globals.h"
#include "base/logging.h"
#include "base/page_events.h"
#include "base/program_paths.h"
#include "base/qt_translations.h"
#include "base/ui_texts.h"
#include "browser/browser_page.h"
#include "browser/client_handler.h"
#include "browser/tesk_web_view.h"
#include "commands/argument_readings.h"
#include "commands/autostart_entry.h"
#include "commands/command_registry.h"
#include "commands/window/file_dialog.h"
#include "commands/window/window_size.h"
#include "shell/global_shortcut.h"
#include "shell/system_tray.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>

const char kProductModelName[] = "tesk";

namespace {

// Binds a configured hot key; a missing key leaves it unbound.
bool bindShortcut(GlobalShortcut* shortcut, const ConfMap& conf, const QString& key)
{
    const auto it = conf.find(key);
    if (it == conf.end())
        return false;
    return shortcut->setShortcut(QKeySequence(*it, QKeySequence::NativeText));
}

// The last activated window receives the page queries and is the window the
// window commands move and minimise.
void routeQueriesTo(TeskWebView* view, QWidget* window)
{
    view->takeQueries(window);
}

}  // namespace

QSize clientSizeFromConf(const ConfMap& conf)
{
    const QSize fallback(800, 600);
    const auto it = conf.find(QStringLiteral("clientSize"));
    if (it == conf.end())
        return fallback;
    const QStringList parts = it->split(QLatin1Char(','));
    if (parts.size() < 2)
        return fallback;
    const int width = parts.at(0).toInt();
    const int height = parts.at(1).toInt();
    if (width <= 0 || height <= 0)
        return fallback;
    return QSize(width, height);
}

bool queryRunsModalLoop(const QString& request)
{
    // Every query passes here and is read again when it is carried out: only
    // one that names such a command, as it is or through a "\u" escape, is
    // read here.
    static const QStringList modalNames = [] {
        QStringList names;
        for (const CommandEntry& entry : commandRegistry())
            if (entry.runsModalLoop)
                names << entry.name;
        return names;
    }();
    bool mayName = request.contains(QLatin1String("\\u"));
    for (const QString& name : modalNames)
        mayName = mayName || request.contains(name);
    if (!mayName)
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(request.toUtf8());
    const QJsonValue funcname = doc.object().value(QStringLiteral("funcname"));
    const CommandEntry* command = funcname.isString() ? findCommand(funcname.toString()) : nullptr;
    return command && command->runsModalLoop;
}

QUrl mainPageUrl()
{
    return QUrl::fromLocalFile(pageFolder() + QStringLiteral("/view/index.html"));
}

tesk::tesk()
{
    setObjectName(QStringLiteral("teskClass"));
    setWindowTitle(QStringLiteral("tesk"));

    const ConfMap& conf = clientConfiguration().clientConf();
    // The size the user left it at, on a screen it fits; the edges and the
    // desktop can make it anything from the page's smallest layout up.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QSize size = startWindowSize(clientSizeFromConf(conf), available);
    resize(size);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/tesk/desk_icon")));

    m_webView = new TeskWebView(this);
    m_webView->resize(size);
    setMinimumSize(minimumWindowSize(available));
    setMouseTracking(true);
    // The size is kept once the user stops changing it.
    m_sizeKeeper.setSingleShot(true);
    m_sizeKeeper.setInterval(800);
    connect(&m_sizeKeeper, &QTimer::timeout, this, &tesk::keepWindowSize);

    const QUrl page = mainPageUrl();
    if (g_clientHandler) {
        g_clientHandler->setStartUrl(page.toString(QUrl::FullyEncoded).toUtf8());
        g_clientHandler->setDocumentFlush([this] { flushPendingDocuments(); });
    }
    m_webView->load(page);
    connect(m_webView, &TeskWebView::jsMessage, this, &tesk::onJsMessage);
    m_webView->setQueryMustWait(&queryRunsModalLoop);

    m_confShortcut = new GlobalShortcut(this);
    m_testShortcut = new GlobalShortcut(this);
    // A desktop that binds through its shortcut service answers later: the
    // flags follow its answer.
    connect(m_confShortcut, &GlobalShortcut::bindingSettled, this,
            [this](bool bound) { confShortcutBound = bound; });
    connect(m_testShortcut, &GlobalShortcut::bindingSettled, this,
            [this](bool bound) { testShortcutBound = bound; });
    confShortcutBound = bindShortcut(m_confShortcut, conf, QStringLiteral("showConf"));
    testShortcutBound = bindShortcut(m_testShortcut, conf, QStringLiteral("testTool"));
    connect(m_confShortcut, &GlobalShortcut::activated, this, &tesk::showMouseConf);
    connect(m_testShortcut, &GlobalShortcut::activated, this, &tesk::showDebug);

    installEventFilter(this);
    restartProcessMonitor();
    moveOldAutostartEntry();

    setWindowTitle(QString::fromUtf8(kProductModelName));
}

tesk::~tesk()
{
    if (g_clientHandler)
        g_clientHandler->setDocumentFlush(nullptr);
    stopProcessMonitor();
    delete m_tray;
    m_tray = nullptr;
    delete m_confShortcut;
    m_confShortcut = nullptr;
    delete m_testShortcut;
    m_testShortcut = nullptr;
}

void tesk::setupTray()
{
    // Without a tray on the desktop the icon stays invisible; the window is
    // still reached through a second start of the program.
    m_tray = new SystemTray(this);
    // The menu's texts follow the language when the tray appears and every
    // time the menu opens: D-Bus trays (KDE, GNOME's AppIndicator) never
    // report a context click, they just show the menu.
    followConfiguredLanguage();
    if (QMenu* menu = m_tray->contextMenu())
        connect(menu, &QMenu::aboutToShow, m_tray, [this] { followConfiguredLanguage(); });
    m_tray->show();
    connect(m_tray, &QSystemTrayIcon::activated, this, &tesk::onSystemtrayActive,
            Qt::UniqueConnection);
    connect(m_tray, &SystemTray::showWidget, this, &tesk::onshowWidget);
    connect(m_tray, &SystemTray::closeApp, this, &tesk::oncloseApp);
}

void tesk::flushPendingDocuments()
{
    m_documents.flush();
}

void tesk::stopProcessMonitor()
{
    if (m_monitorThread) {
        if (m_monitor)
            m_monitor->keepRunning = false;
        m_monitorThread->quit();
        m_monitorThread = nullptr;  // deletes itself when it has finished
    }
    if (m_monitor) {
        m_monitor->deleteLater();
        m_monitor = nullptr;
    }
}

void tesk::restartProcessMonitor()
{
    stopProcessMonitor();
    m_monitorThread = new QThread;
    m_monitor = new ProcessMoniter(m_monitorThread, processPollInterval());
    connect(m_monitorThread, &QThread::finished, m_monitorThread, &QObject::deleteLater);
    m_monitorThread->start(QThread::InheritPriority);
}

void tesk::loadLocalPage(const QString& relativePath)
{
    // Only pages of the program folder: the page cannot point the view at
    // the user's other files.
    // A query or a fragment ("/view/index.html#macros") belongs to the
    // address, not to the file name.
    const int tail = relativePath.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    const QString folder = pageFolder();
    const QString path = folder + relativePath.left(tail);
    if (!isInsideFolder(folder, path)) {
        LOG_WARNING(QStringLiteral("loadurl outside the program folder refused: ") + relativePath);
        return;
    }
    QUrl url = QUrl::fromLocalFile(path);
    if (tail >= 0) {
        const QString rest = relativePath.mid(tail);
        const int hash = rest.indexOf(QLatin1Char('#'));
        if (rest.startsWith(QLatin1Char('?')))
            url.setQuery(rest.mid(1, hash < 0 ? -1 : hash - 1));
        if (hash >= 0)
            url.setFragment(rest.mid(hash + 1));
    }
    if (BrowserPage* browser = currentBrowser())
        browser->load(url);
}

void tesk::dispatchCommand(QString funcname, QVariantMap params, CallbackPtr callback)
{
    ::dispatchCommand(*this, funcname, params, callback);
}

GlobalShortcut* tesk::hotKey(HotKey which)
{
    return which == HotKey::ShowConf ? m_confShortcut : m_testShortcut;
}

bool tesk::hotKeyBound(HotKey which) const
{
    return which == HotKey::ShowConf ? confShortcutBound : testShortcutBound;
}

void tesk::setHotKeyBound(HotKey which, bool bound)
{
    (which == HotKey::ShowConf ? confShortcutBound : testShortcutBound) = bound;
}

void tesk::followConfiguredLanguage()
{
    setUiLanguage(clientConfiguration().value(QStringLiteral("language")));
}

void tesk::setUiLanguage(const QString& language)
{
    ::setUiLanguage(language);
    followQtTranslations(language);
    if (m_tray)
        m_tray->retranslate();
}

void tesk::goBack()
{
    if (BrowserPage* browser = currentBrowser())
        browser->triggerAction(QWebEnginePage::Back);
}

void tesk::goForward()
{
    if (BrowserPage* browser = currentBrowser())
        browser->triggerAction(QWebEnginePage::Forward);
}

QString tesk::chooseFile(const FileChoice& choice)
{
    return showFileDialog(this, choice);
}

void tesk::onJsMessage(const QString& name, const CallbackPtr& callbackPtr)
{
    if (name == QLatin1String(R"({"funcname":"maxsizeWindow"})")) {
        normalGeometry = geometry();
        setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        return;
    }
    if (name == QLatin1String(R"({"funcname":"restoreWindow"})")) {
        setGeometry(normalGeometry);
        return;
    }
    dispatchRequest(*this, name, callbackPtr);
}

void tesk::onSystemtrayActive(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Unknown:
    case QSystemTrayIcon::DoubleClick:
    case QSystemTrayIcon::Trigger:
        setWindowState(Qt::WindowActive);
        show();
        break;
    case QSystemTrayIcon::Context: followConfiguredLanguage(); break;
    default: break;
    }
}

void tesk::onCurrentPropChanged(int propIndex, int proMode)
{
    page_events::currentPropChanged(propIndex, proMode);
}

void tesk::quitApp()
{
    hide();
    flushPendingDocuments();
}

bool tesk::trayAvailable() const
{
    return m_tray && QSystemTrayIcon::isSystemTrayAvailable();
}

void tesk::hideToTray()
{
    quitApp();
    // The first time, the tray says where the program went; the configuration
    // keeps that it was said (a configuration of an older copy without the
    // key: once a run).
    ClientConfiguration& conf = clientConfiguration();
    if (m_trayNoticeShown || conf.value(QStringLiteral("trayNotice")) == QLatin1String("shown"))
        return;
    m_trayNoticeShown = true;
    if (conf.setValue(QStringLiteral("trayNotice"), QStringLiteral("shown")))
        conf.writeAttribute(QStringLiteral("trayNotice"), QStringLiteral("shown"));
    if (m_tray)
        m_tray->showMessage(
            uiText("trayTitle", "tesk keeps running"),
            uiText("trayNotice",
                   "tesk is still running here, so the mouse still switches to a mode when the "
                   "program bound to it starts. Click this icon to open tesk again, or choose "
                   "Quit in its menu."),
            QSystemTrayIcon::Information, 8000);
}

void tesk::finishLoading(bool) { }

void tesk::reload_currentPage()
{
    if (BrowserPage* browser = currentBrowser())
        browser->triggerAction(QWebEnginePage::Reload);
}

void tesk::oncloseApp()
{
    flushPendingDocuments();
    quitOnce();
}

void tesk::onshowWidget()
{
    show();
}

// The hot key brings the window to the front, or puts it away when it is
// in front already: into the tray where the desktop has one, else down to
// the task bar. (A second window with its own copy of the page would edit
// the same documents beside this one.)
void tesk::showMouseConf()
{
    if (isVisible() && !isMinimized() && isActiveWindow()) {
        if (trayAvailable())
            quitApp();
        else
            showMinimized();
        return;
    }
    showNormal();
    raise();
    activateWindow();
}

void tesk::showDebug() { }

// The desktop's own close (Alt+F4, the task bar): as the page's close
// button where there is a tray to come back from; without one the program
// ends, its documents written, rather than vanish out of reach.
void tesk::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (trayAvailable())
        quitApp();
    else
        oncloseApp();
}

void tesk::resizeEvent(QResizeEvent* event)
{
    if (m_webView)
        m_webView->resize(size());
    if (isVisible() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        m_sizeKeeper.start();
    QWidget::resizeEvent(event);
}

void tesk::keepWindowSize()
{
    // A maximised window's size is the screen's, not the user's choice.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)
        || geometry() == QGuiApplication::primaryScreen()->availableGeometry())
        return;
    const QString text = sizeText(size());
    ClientConfiguration& conf = clientConfiguration();
    if (conf.value(QStringLiteral("clientSize")) == text)
        return;
    if (conf.writeAttribute(QStringLiteral("clientSize"), text)
        == ClientConfiguration::WriteResult::Saved)
        conf.setValue(QStringLiteral("clientSize"), text);
}

bool tesk::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::WindowActivate) {
        routeQueriesTo(m_webView, this);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
