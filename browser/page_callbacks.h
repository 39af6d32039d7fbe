#pragma once
// What a browser reports to the program: the engine's callbacks as a page
// and the engine's profile raise them. The client handler answers them; a
// page only reports, through pageCallbacks(), so the page's files need not
// know the handler's.

#include "base/query_callback.h"

#include <QtGlobal>

class BrowserPage;
class QUrl;
class QWebEngineDownloadItem;

class PageCallbacks
{
public:
    virtual ~PageCallbacks() = default;
    virtual void OnAfterCreated(BrowserPage* browser) = 0;
    virtual void OnBeforeClose(BrowserPage* browser) = 0;
    virtual void OnQuery(BrowserPage* browser, const QString& request, bool persistent,
                         const CallbackPtr& callback) = 0;
    // false: the navigation does not happen. `userGesture`: the user
    // followed a link in the main frame moments after clicking or pressing
    // a key on the page.
    virtual bool OnBeforeBrowse(BrowserPage* browser, const QUrl& url, bool isMainFrame,
                                bool userGesture) = 0;
    virtual BrowserPage* OnBeforePopup(BrowserPage* opener) = 0;
    virtual void OnLoadingStateChange(BrowserPage* browser, bool canGoBack, bool canGoForward) = 0;
    virtual void OnLoadError(BrowserPage* browser, bool aborted, const QUrl& failedUrl) = 0;
    virtual void OnRenderProcessTerminated(BrowserPage* browser) = 0;
    virtual bool OnQuotaRequest(qint64 newSize) const = 0;
    virtual void OnBeforeDownload(QWebEngineDownloadItem* download) = 0;
};

// The process's receiver of the browsers' callbacks (the installed client
// handler), or none.
PageCallbacks* pageCallbacks();
void setPageCallbacks(PageCallbacks* callbacks);
