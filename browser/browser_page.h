#pragma once
// A "browser": one page of the engine with an identifier, its web channel
// and bridge, and the engine callbacks the program answers (navigation,
// popups, permissions, quota, load errors, renderer end). Every decision is
// the client handler's; the page only reports.

#include "browser/page_bridge.h"

#include <QElapsedTimer>
#include <QWebChannel>
#include <QWebEnginePage>

class BrowserPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit BrowserPage(bool popup, QObject* parent = nullptr);
    ~BrowserPage() override;

    int identifier() const { return m_identifier; }
    bool isPopup() const { return m_popup; }
    PageBridge* bridge() const { return m_bridge; }
    // The page is loaded from the program folder, so it may use the bridge.
    bool isTrusted() const;
    // Loads an HTML text that shows as `url` (the load-error page).
    void loadErrorPage(const QString& html, const QUrl& url);
    // Records that the renderer ended; returns how many times it did in the
    // last minute, this time included.
    int noteRendererEnded();
    // The user clicked, touched or pressed a key on the page's view (real
    // input through the window system: a page's script makes none). A
    // hand-off to the desktop counts as the user's only moments after it
    // (platform/desktop_hand_off.h).
    void noteUserInput();
    bool hadUserInputJustNow() const;

signals:
    void consoleMessage(int level, const QString& message, int line, const QString& source);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceID) override;

private:
    void onLoadStarted();
    void onLoadFinished(bool ok);
    // The failed load was an abort (no error page), not a failure.
    bool loadWasAborted(bool navigationAccepted) const;

    const int m_identifier;
    const bool m_popup;
    QWebChannel* m_channel = nullptr;
    PageBridge* m_bridge = nullptr;
    QUrl m_requestedUrl;       // the main frame's latest navigation
    int m_navigations = 0;     // main-frame navigations asked for so far
    int m_loadNavigation = 0;  // the navigation the running load belongs to
    bool m_showingErrorPage = false;
    bool m_navigationAccepted =
        false;                       // a main-frame navigation was let through since the last load
    QList<qint64> m_rendererEnds;    // when the renderer ended (ms since the epoch)
    QElapsedTimer m_sinceUserInput;  // invalid until the user's first input
};
