#pragma once
// The one browser client of the program. Every browser (page) the program
// makes, and every popup a page opens, reports here. It keeps the current
// browser (the first one made while none is current), routes page queries
// through the message router to its one window handler, reloads the start
// page after a renderer failure, and sends the six page events.

#include "base/page_events.h"
#include "base/query_callback.h"
#include "browser/page_callbacks.h"
#include "browser/page_listener.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class BrowserPage;
class MessageEvent;
class MessageRouter;
class QWebEngineDownloadItem;

class ClientHandler : public QObject, public PageEventSink, public PageCallbacks
{
    Q_OBJECT
public:
    using Listener = PageListener;

    ClientHandler();
    ~ClientHandler() override;

    // The current browser, or null. Main thread.
    BrowserPage* GetBrowser() const;
    int currentBrowserIdentifier() const;

    void SetMainWindowHandle(WId handle);
    WId GetMainWindowHandle() const;

    // The web view that receives creation notices and page messages. Each
    // field has one writer: the web view says which is the listener (and
    // whose window the window commands move), the main window the start
    // page and how its documents are written.
    Listener* listener() const { return m_listener; }
    void setListener(Listener* view, WId window);
    // Forgets `view` if it is the listener (it is going).
    void forgetListener(Listener* view);
    // Page reloaded after the renderer ends (UTF-8). The switch "url" sets
    // it first; the main window replaces it with the local page.
    QByteArray startUrl() const { return m_startUrl; }
    void setStartUrl(const QByteArray& url) { m_startUrl = url; }
    // The switch "mouse-cursor-change-disabled" was given.
    bool mouseCursorChangeDisabled() const { return m_mouseCursorChangeDisabled; }
    // Writes the main window's pending profile documents; set by the main
    // window (none: nothing to write). Always run on the main thread.
    void setDocumentFlush(std::function<void()> flush) { m_flushDocuments = std::move(flush); }
    void flushPendingDocuments() const;

    // The six page events; callable from any thread. Each goes to the
    // current browser only and is dropped when there is none.
    void devicesChanged(int code) override;
    void macroItem(const QString& kind, const QString& value, const QString& keyCode,
                   const QString& extended) override;
    void currentPropChanged(int propIndex, int proMode) override;
    void navStateChanged(bool canGoBack, bool canGoForward) override;
    void onDeviceData(const QString& hex) override;
    void onProcessChanged(const QString& index, bool running) override;

    // Engine callbacks, reported by the pages (page_callbacks.h).
    void OnAfterCreated(BrowserPage* browser) override;
    void OnBeforeClose(BrowserPage* browser) override;
    void OnQuery(BrowserPage* browser, const QString& request, bool persistent,
                 const CallbackPtr& callback) override;
    bool OnBeforeBrowse(BrowserPage* browser, const QUrl& url, bool isMainFrame,
                        bool userGesture) override;
    BrowserPage* OnBeforePopup(BrowserPage* opener) override;
    void OnLoadingStateChange(BrowserPage* browser, bool canGoBack, bool canGoForward) override;
    void OnLoadError(BrowserPage* browser, bool aborted, const QUrl& failedUrl) override;
    void OnRenderProcessTerminated(BrowserPage* browser) override;
    bool OnQuotaRequest(qint64 newSize) const override;
    void OnBeforeDownload(QWebEngineDownloadItem* download) override;

    // How many browsers are open (all handlers together).
    static int browserCount();
    MessageRouter* router() const { return m_router.get(); }
    QList<BrowserPage*> popups() const;

private:
    void sendEvent(const QString& name, const QVariantList& args);

    Listener* m_listener = nullptr;
    QByteArray m_startUrl;
    bool m_mouseCursorChangeDisabled = false;
    std::function<void()> m_flushDocuments;
    mutable QMutex m_lock;
    QPointer<BrowserPage> m_currentBrowser;
    int m_currentIdentifier = 0;
    QList<QPointer<BrowserPage>> m_popups;
    std::atomic<WId> m_mainWindowHandle{0};
    std::unique_ptr<MessageRouter> m_router;
};

extern ClientHandler* g_clientHandler;
// Makes `handler` (or none) the program's client handler, the receiver of
// the browsers' callbacks and the sink of the page events raised below the
// browser.
void installClientHandler(ClientHandler* handler);
// The current browser of the program's client handler, or null.
BrowserPage* currentBrowser();

// The generated page shown when a page cannot load.
QString loadErrorHtml(const QString& failedUrl, const QString& errorText, int errorCode);
// Reloads of the start page after the renderer ended, within a minute,
// before the error page is shown instead.
constexpr int kMaxRendererReloadsPerMinute = 3;
// The error number the load-error page shows for a renderer that kept ending.
constexpr int kRendererEndedError = -1;
// The largest storage a page may ask for: 20 MiB.
constexpr qint64 kMaxQuotaBytes = 20971520;
