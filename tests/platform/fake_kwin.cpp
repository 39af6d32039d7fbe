// KWin's input devices on the session bus, for tests on a private bus: a
// mouse ("event3"), a touchpad ("event7") and a keyboard ("event2"), each
// with the properties KDE's settings page reads and writes.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QStringList>

class Manager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KWin.InputDeviceManager")
    Q_PROPERTY(QStringList devicesSysNames READ devicesSysNames)
public:
    QStringList devicesSysNames() const { return {"event2", "event3", "event7"}; }
};

class Device : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KWin.InputDevice")
    Q_PROPERTY(bool pointer READ pointer)
    Q_PROPERTY(bool touchpad READ touchpad)
    Q_PROPERTY(double pointerAcceleration READ pointerAcceleration WRITE setPointerAcceleration)
public:
    Device(bool pointer, bool touchpad)
        : m_pointer(pointer)
        , m_touchpad(touchpad)
    {
    }
    bool pointer() const { return m_pointer; }
    bool touchpad() const { return m_touchpad; }
    double pointerAcceleration() const { return m_acceleration; }
    // KWin clamps to its range, as here.
    void setPointerAcceleration(double value) { m_acceleration = qBound(-1.0, value, 1.0); }

private:
    bool m_pointer;
    bool m_touchpad;
    double m_acceleration = 0.0;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Manager manager;
    Device keyboard(false, false), mouse(true, false), touchpad(true, true);
    QDBusConnection bus = QDBusConnection::sessionBus();
    const auto options = QDBusConnection::ExportAllProperties;
    if (!bus.registerObject(QStringLiteral("/org/kde/KWin/InputDevice"), &manager, options)
        || !bus.registerObject(QStringLiteral("/org/kde/KWin/InputDevice/event2"), &keyboard,
                               options)
        || !bus.registerObject(QStringLiteral("/org/kde/KWin/InputDevice/event3"), &mouse, options)
        || !bus.registerObject(QStringLiteral("/org/kde/KWin/InputDevice/event7"), &touchpad,
                               options)
        || !bus.registerService(QStringLiteral("org.kde.KWin")))
        return 1;
    return app.exec();
}

#include "fake_kwin.moc"
