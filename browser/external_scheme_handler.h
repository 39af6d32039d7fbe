#pragma once
// The one scheme a page may hand to another program: "spotify:". Navigations
// to it reach this handler (whether the page sets the location by script or
// the user clicks), which passes the address to the desktop and aborts the
// load, so the page stays as it is.

#include <QWebEngineUrlSchemeHandler>

class ExternalSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

// The schemes ExternalSchemeHandler serves.
constexpr char kHandedOffScheme[] = "spotify";

// Whether the page may have `url` opened by the desktop's handler: a web
// address (http, https) or the music player's (spotify:). Never a local
// file, a folder or any other program's scheme: a hostile page must not
// start whatever the desktop runs for those. The one rule for the page's
// "openUrl" and for the hand-off of navigations.
bool mayOpenWithDesktop(const QUrl& url);
