#pragma once
// The one scheme a page may hand to another program: "spotify:". Its
// navigations are handed to the desktop (when the user followed the link)
// or refused before they load (ClientHandler::OnBeforeBrowse), so the page
// stays as it is. What reaches this handler is a load no one followed (an
// image's, a script's fetch): it is aborted, and nothing reaches the
// desktop. Without a handler the engine would treat the scheme as the
// system's and let the operating system open it.

#include <QWebEngineUrlSchemeHandler>

class ExternalSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

// The schemes ExternalSchemeHandler serves (mayOpenWithDesktop(),
// platform/shell.h, lets them through).
constexpr char kHandedOffScheme[] = "spotify";
