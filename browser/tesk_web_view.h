#pragma once
// The widget that shows a browser. It creates its browser when it first has
// a size, and is where page queries cross to the Qt main thread: the query
// handler hands a MessageEvent here, which becomes jsMessage at once, inside
// the engine's delivery of the page's message, or is posted and becomes
// jsMessage in customEvent.
// Navigation and scripts act on the client handler's current browser.

#include "base/query_callback.h"
#include "browser/page_listener.h"

#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>

class BrowserView;

class TeskWebView : public QWidget, public PageListener
{
    Q_OBJECT
public:
    enum BrowserState { NoBrowser = 0, Creating = 1, Created = 2 };

    explicit TeskWebView(QWidget* parent = nullptr);
    ~TeskWebView() override;

    void load(const QUrl& url);
    // This view gets the page queries from now on, and `window` is the one
    // the window commands move and minimise (the last activated window).
    void takeQueries(QWidget* window);
    BrowserState browserState() const { return m_state; }
    BrowserPage* page() const;
    QUrl url() const { return m_url; }

    void OnAfterCreated(BrowserPage* browser) override;
    void OnMessageEvent(MessageEvent* event) override;

    // Says which queries must be posted. The engine delivers no other message
    // of the page until the current one is handled, so a query whose command
    // runs a modal loop (a file dialog) is posted, and the page's queries go
    // on while the dialog is open. Every other query is handled at once,
    // unless a posted one is still waiting: then it is posted behind it, so
    // queries are always handled in the order they came.
    using QueryMustWait = std::function<bool(const QString& request)>;
    void setQueryMustWait(QueryMustWait mustWait) { m_queryMustWait = std::move(mustWait); }

signals:
    void titleChanged(const QString& title);
    void urlChanged(const QUrl& url);
    void loadStarted();
    void loadFinished(bool ok);
    void navStateChanged(bool canGoBack, bool canGoForward);
    void jsMessage(const QString& name, const CallbackPtr& callbackPtr);

public slots:
    void back();
    void forward();
    void reload();
    void stop();
    QVariant evaluateJavaScript(const QString& scriptSource);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    void createBrowser(const QSize& size);

    BrowserState m_state = NoBrowser;
    QueryMustWait m_queryMustWait;
    int m_postedQueries = 0;  // posted, not yet turned into jsMessage
    bool m_resizePending = false;
    bool m_loadPending = false;
    QUrl m_url;
    BrowserView* m_view = nullptr;
};
