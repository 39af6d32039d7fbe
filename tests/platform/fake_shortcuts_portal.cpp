// A desktop portal with global shortcuts, for tests on a private session
// bus (Debian 12's GNOME has no such portal, and KDE's needs its compositor).
// It answers CreateSession and BindShortcuts as the portal's documentation
// says, with a Response signal on the request object, binding in
// BindShortcuts every shortcut with its preferred keys, except keys another
// program holds. Its own interface, org.tesk.FakePortal, lets the test see
// the bound set (Bound), have a key held elsewhere (Hold) and press a
// shortcut (Press). What only the real portal can show (KDE's own rules) is
// tested against the real one.

#include "platform/linux/portal_shortcuts.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTimer>

class FakePortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)

public:
    uint version() const { return 1; }

public slots:
    QDBusObjectPath CreateSession(const QVariantMap& options)
    {
        const QString sender = message().service();
        const QString request =
            portal::requestPath(sender, options.value("handle_token").toString());
        QString session = request;
        session.replace(QLatin1String("/request/"), QLatin1String("/session/"));
        session = session.left(session.lastIndexOf(QLatin1Char('/')) + 1)
                  + options.value("session_handle_token").toString();
        respond(request, {{QStringLiteral("session_handle"), session}});
        return QDBusObjectPath(request);
    }

    QDBusObjectPath BindShortcuts(const QDBusObjectPath& session,
                                  const portal::Shortcuts& shortcuts, const QString&,
                                  const QVariantMap& options)
    {
        const QString request =
            portal::requestPath(message().service(), options.value("handle_token").toString());
        m_session = session.path();
        m_bound.clear();
        portal::Shortcuts answer;
        for (const portal::Shortcut& s : shortcuts) {
            const QString trigger = s.data.value(QStringLiteral("preferred_trigger")).toString();
            if (m_held.contains(trigger))
                continue;  // another program has it: not bound, not in the answer
            m_bound.append(s.id + QLatin1Char('=') + trigger);
            answer.append({s.id,
                           {{QStringLiteral("trigger_description"),
                             s.data.value(QStringLiteral("preferred_trigger"))}}});
        }
        ++m_bindings;
        respond(request, {{QStringLiteral("shortcuts"), QVariant::fromValue(answer)}});
        return QDBusObjectPath(request);
    }

    // For the test.
    QStringList Bound() const { return m_bound; }
    void Hold(const QString& trigger) { m_held.append(trigger); }
    int Bindings() const { return m_bindings; }
    void Press(const QString& id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            QString::fromLatin1(portal::kPath), QString::fromLatin1(portal::kGlobalShortcuts),
            QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(m_session)) << id << qulonglong(0)
               << QVariantMap();
        QDBusConnection::sessionBus().send(signal);
    }

private:
    // The answer comes after the call's reply, as from the real portal.
    void respond(const QString& request, const QVariantMap& results)
    {
        QTimer::singleShot(0, this, [request, results] {
            QDBusMessage signal = QDBusMessage::createSignal(
                request, QString::fromLatin1(portal::kRequest), QStringLiteral("Response"));
            signal << 0u << results;
            QDBusConnection::sessionBus().send(signal);
        });
    }

    QString m_session;
    QStringList m_bound;
    QStringList m_held;
    int m_bindings = 0;
};

class FakePortalControl : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tesk.FakePortal")
public:
    explicit FakePortalControl(FakePortal* portal)
        : m_portal(portal)
    {
    }
public slots:
    QStringList Bound() const { return m_portal->Bound(); }
    int Bindings() const { return m_portal->Bindings(); }
    void Hold(const QString& trigger) { m_portal->Hold(trigger); }
    void Press(const QString& id) { m_portal->Press(id); }

private:
    FakePortal* m_portal;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    portal::registerTypes();
    FakePortal portal;
    FakePortalControl control(&portal);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QString::fromLatin1(portal::kPath), &portal,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)
        || !bus.registerObject(QStringLiteral("/control"), &control,
                               QDBusConnection::ExportAllSlots)
        || !bus.registerService(QString::fromLatin1(portal::kService)))
        return 1;
    return app.exec();
}

#include "fake_shortcuts_portal.moc"
