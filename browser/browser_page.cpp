#include "browser/browser_page.h"

#include "base/logging.h"
#include "base/program_paths.h"
#include "base/user_folders.h"
#include "browser/bridge_script.h"
#include "browser/engine_settings.h"
#include "browser/page_callbacks.h"
#include "platform/desktop_hand_off.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QWebEngineHistory>
#include <QWebEngineQuotaRequest>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <atomic>

namespace {
std::atomic<int> g_nextIdentifier{1};
}

BrowserPage::BrowserPage(bool popup, QObject* parent)
    : QWebEnginePage(engineProfile(), parent)
    , m_identifier(g_nextIdentifier++)
    , m_popup(popup)
{
    setBackgroundColor(engineSettings().backgroundColor);
    QWebEngineSettings* s = settings();
    // No more than the page needs: it loads its own scripts, styles and
    // images, and reads nothing else. A document from a file may neither
    // read other files (an XMLHttpRequest of a system file) nor reach into
    // another file document (a framed or opened one, or the page from a
    // frame), nor fetch from the network.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::SpatialNavigationEnabled, false);
    s->setAttribute(QWebEngineSettings::LinksIncludedInFocusChain, false);
    // A frame that fails shows the engine's error page in that frame; a
    // failed page (the main frame) is then replaced by the program's own.
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);

    scripts().insert(bridgeScript(pageFolder(), installedCopy(), newFrameSecret()));
    m_bridge = new PageBridge([this] { return isTrusted(); },
                              [this](const QString& request, bool persistent, CallbackPtr cb) {
                                  if (PageCallbacks* callbacks = pageCallbacks())
                                      callbacks->OnQuery(this, request, persistent, cb);
                              },
                              this);
    m_bridge->setUserInput([this] { return hadUserInputJustNow(); });
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QStringLiteral("teskRouter"), m_bridge);
    setWebChannel(m_channel, QWebEngineScript::MainWorld);

    connect(this, &QWebEnginePage::loadStarted, this, &BrowserPage::onLoadStarted);
    connect(this, &QWebEnginePage::loadFinished, this, &BrowserPage::onLoadFinished);
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature feature) {
                const bool grant = feature == Geolocation;
                setFeaturePermission(origin, feature,
                                     grant ? PermissionGrantedByUser : PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::quotaRequested, this, [](QWebEngineQuotaRequest request) {
        PageCallbacks* callbacks = pageCallbacks();
        if (callbacks && callbacks->OnQuotaRequest(request.requestedSize()))
            request.accept();
        else
            request.reject();
    });
    connect(this, &QWebEnginePage::renderProcessTerminated, this,
            [this](RenderProcessTerminationStatus, int) {
                if (PageCallbacks* callbacks = pageCallbacks())
                    callbacks->OnRenderProcessTerminated(this);
            });
}

int BrowserPage::noteRendererEnded()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    m_rendererEnds.append(now);
    while (!m_rendererEnds.isEmpty() && m_rendererEnds.first() < now - 60000)
        m_rendererEnds.removeFirst();
    return m_rendererEnds.size();
}

void BrowserPage::noteUserInput()
{
    m_sinceUserInput.start();
}

bool BrowserPage::hadUserInputJustNow() const
{
    return m_sinceUserInput.isValid() && m_sinceUserInput.elapsed() <= kUserGestureMs;
}

BrowserPage::~BrowserPage()
{
    m_bridge->cancelPending();
    if (PageCallbacks* callbacks = pageCallbacks())
        callbacks->OnBeforeClose(this);
}

bool BrowserPage::isTrusted() const
{
    const QUrl u = url();
    if (!u.isLocalFile())
        return false;
    const QString path = QDir::cleanPath(u.toLocalFile());
    return path.startsWith(QDir::cleanPath(pageFolder()) + QLatin1Char('/'));
}

void BrowserPage::loadErrorPage(const QString& html, const QUrl& url)
{
    m_showingErrorPage = true;
    setHtml(html, url);
}

bool BrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // The user's own navigation: a link followed in the main frame moments
    // after a click or a key press on the view. A script that sets the
    // location, a frame, a form or a redirect never is.
    const bool userGesture =
        isMainFrame && type == NavigationTypeLinkClicked && hadUserInputJustNow();
    PageCallbacks* callbacks = pageCallbacks();
    if (callbacks && !callbacks->OnBeforeBrowse(this, url, isMainFrame, userGesture))
        return false;
    if (isMainFrame) {
        ++m_navigations;
        m_requestedUrl = url;
        m_navigationAccepted = true;
    }
    return true;
}

QWebEnginePage* BrowserPage::createWindow(WebWindowType type)
{
    Q_UNUSED(type);
    PageCallbacks* callbacks = pageCallbacks();
    return callbacks ? callbacks->OnBeforePopup(this) : nullptr;
}

void BrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                           const QString& message, int lineNumber,
                                           const QString& sourceID)
{
    LOG_INFO(QStringLiteral("Console: %1 (%2:%3)").arg(message, sourceID).arg(lineNumber));
    emit consoleMessage(int(level), message, lineNumber, sourceID);
}

void BrowserPage::onLoadStarted()
{
    // Events raised from here on wait for the new page's bridge.
    m_bridge->startNewPage();
    m_loadNavigation = m_navigations;
    if (PageCallbacks* callbacks = pageCallbacks())
        callbacks->OnLoadingStateChange(this, history()->canGoBack(), history()->canGoForward());
}

bool BrowserPage::loadWasAborted(bool navigationAccepted) const
{
    // Nothing the page asked for was let through: a hand-off to another
    // program ("spotify:"), a refused scheme, a download.
    if (!navigationAccepted)
        return true;
    // A load that a newer navigation replaced.
    if (m_loadNavigation != m_navigations)
        return true;
    // A local page that is there and readable did not fail: it was stopped
    // (window.stop()) or turned into a download.
    if (m_requestedUrl.isLocalFile()) {
        const QFileInfo file(m_requestedUrl.toLocalFile());
        return file.isFile() && file.isReadable();
    }
    return false;
}

void BrowserPage::onLoadFinished(bool ok)
{
    if (PageCallbacks* callbacks = pageCallbacks())
        callbacks->OnLoadingStateChange(this, history()->canGoBack(), history()->canGoForward());
    const bool errorPage = m_showingErrorPage;
    m_showingErrorPage = false;
    const bool accepted = m_navigationAccepted;
    m_navigationAccepted = false;
    if (ok || errorPage)
        return;
    if (PageCallbacks* callbacks = pageCallbacks())
        callbacks->OnLoadError(this, loadWasAborted(accepted), m_requestedUrl);
}
