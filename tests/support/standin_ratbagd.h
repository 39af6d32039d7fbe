#pragma once
// A private system bus (a dbus-daemon of the test's own, named by
// DBUS_SYSTEM_BUS_ADDRESS for this process and its children) and the
// stand-in ratbagd on it (tests/ratbag/standin_ratbagd.py): the daemon's
// API with mice from Debian's device files, and the hooks a test drives it
// with (plug, unplug, fail the next commit, leave the bus, what was called,
// what the mouse holds).

#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class PrivateSystemBus
{
public:
    PrivateSystemBus() = default;
    ~PrivateSystemBus() { stop(); }
    PrivateSystemBus(const PrivateSystemBus&) = delete;
    PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

    // Starts the bus and points DBUS_SYSTEM_BUS_ADDRESS at it.
    bool start();
    void stop();
    QString address() const { return m_address; }

private:
    QTemporaryDir m_folder;
    QProcess m_bus;
    QString m_address;
};

class StandInRatbagd
{
public:
    StandInRatbagd() = default;
    ~StandInRatbagd() { stop(); }
    StandInRatbagd(const StandInRatbagd&) = delete;
    StandInRatbagd& operator=(const StandInRatbagd&) = delete;

    // Starts it on the private system bus with API `api` and the mice
    // `devices` ("FILE:SYSNAME", FILE in /usr/share/libratbag); true once
    // it owns its name.
    bool start(int api, const QStringList& devices, int commitDelayMs = 20);
    void stop();
    bool running() const { return m_process.state() == QProcess::Running; }
    QString output() const { return m_output; }

    // The hooks; an empty answer or false on failure.
    QString plug(const QString& file, const QString& sysname);
    bool unplug(const QString& sysname);
    bool failNextCommit();
    bool dropNextSet();
    bool leaveBus(int backAfterMs);
    // The daemon at its worst: every call answered after `ms`; gone in the
    // middle of the next call; values of the wrong types for every object;
    // values larger than any mouse has (then its Resync).
    bool slowDown(int ms);
    bool vanishOnNextCall();
    bool sendWrongTypes();
    bool bloat(const QString& sysname, uint macroEvents, uint listLength, uint nameBytes);
    QMap<QString, uint> calls();
    bool resetCalls();
    // What the mouse holds (the values after its last successful commit).
    QJsonObject held(const QString& sysname);

private:
    QProcess m_process;
    QString m_output;
};
