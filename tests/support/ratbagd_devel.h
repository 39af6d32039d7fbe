#pragma once
// The real ratbagd, its developer edition (built by the tests from libratbag's
// released source, scripts/build_ratbagd_devel.sh), on the test's private
// system bus: it serves test mice described in its own JSON
// (tests/ratbag/test_mice/), and every call then runs the real daemon's code.
// Beside it, a monitor of the bus that counts the calls clients make.

#include <QMap>
#include <QProcess>
#include <QString>
#include <QVariant>

class DevelRatbagd
{
public:
    DevelRatbagd() = default;
    ~DevelRatbagd() { stop(); }
    DevelRatbagd(const DevelRatbagd&) = delete;
    DevelRatbagd& operator=(const DevelRatbagd&) = delete;

    // Empty when the daemon is there; else one line saying why not (a test
    // skips with it).
    static QString missing();

    // Starts it on the private system bus (DBUS_SYSTEM_BUS_ADDRESS); true
    // once it owns org.freedesktop.ratbag1.
    bool start();
    void stop();
    bool running() const { return m_process.state() == QProcess::Running; }
    QString output();

    // Loads a test mouse (it replaces the one before, as an unplug and a
    // plug would): the daemon's JSON, or a file of tests/ratbag/test_mice/
    // by its name. The new device's object path, or empty.
    QString load(const QString& json);
    QString loadMouse(const QString& name);
    QString devicePath() const { return m_device; }

    // A property as the daemon answers it, through a connection of the test.
    QVariant property(const QString& path, const QString& interface, const QString& name);
    // Sets a property or calls a method as another program would.
    bool set(const QString& path, const QString& interface, const QString& name,
             const QVariant& value);
    bool call(const QString& path, const QString& interface, const QString& method);
    // Debian's ratbagctl on the loaded mouse ("profile 2 rate set 500"), as
    // a user would change it beside the client; its output, or a null text
    // when it failed.
    QString ratbagctl(const QStringList& arguments);

private:
    QProcess m_process;
    QString m_output;
    QString m_device;
};

// Counts the method calls sent to ratbagd on the private bus, by member
// ("Commit", "SetActive", ...) and, for Properties.Set, by property
// ("Set:Resolution").
class BusCallMonitor
{
public:
    ~BusCallMonitor() { stop(); }
    bool start();
    void stop();
    // Forgets what was counted; waits until the monitor has caught up.
    void reset();
    QMap<QString, int> calls();

private:
    void take();
    QProcess m_process;
    QString m_pending;
    QMap<QString, int> m_calls;
};
