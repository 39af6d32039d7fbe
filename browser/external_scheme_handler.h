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

// The schemes ExternalSchemeHandler serves (mayOpenWithDesktop(),
// platform/shell.h, lets them through).
constexpr char kHandedOffScheme[] = "spotify";
