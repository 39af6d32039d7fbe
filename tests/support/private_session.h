#pragma once
// A private desktop session for tests of the desktop's own services: a home
// and XDG folders of its own, and a session bus of its own whose services
// (started by D-Bus activation, or by the test) see that environment. Set
// up before the test's application object connects to any bus.

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>

class PrivateSession
{
public:
    PrivateSession() = default;
    ~PrivateSession() { end(); }
    PrivateSession(const PrivateSession&) = delete;
    PrivateSession& operator=(const PrivateSession&) = delete;

    // `desktop` becomes XDG_CURRENT_DESKTOP (empty: none) for this process
    // and the bus's services. False when the bus did not start.
    bool start(const QByteArray& desktop = QByteArray());
    // Ends every service on the bus (a daemon may hold key grabs on the X
    // server while it lives), then the bus. Safe to call twice.
    void end();
    QString home() const { return m_home.path(); }

private:
    QTemporaryDir m_home;
    QProcess m_bus;
};
