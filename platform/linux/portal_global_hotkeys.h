#pragma once
// Hot keys through the desktop portal's global shortcuts, for a Wayland
// session whose desktop offers them: the compositor, not X, sees every key.
// The program asks for a set of shortcuts with their preferred keys; the
// desktop may ask the user to confirm, or let them pick other keys in its own
// shortcut settings, and says which it bound. Whenever the set changes, a new
// portal session binds the whole set (the portal binds a session's
// shortcuts once).

#include "platform/global_hotkeys.h"

#include <QMap>
#include <QObject>
#include <QVariantMap>

class QDBusObjectPath;

class PortalGlobalHotkeys : public QObject, public GlobalHotkeys
{
    Q_OBJECT
public:
    // Whether the session bus has a portal with global shortcuts.
    static bool available();

    PortalGlobalHotkeys();
    ~PortalGlobalHotkeys() override;

    int bind(const QKeySequence& keys, std::function<void()> pressed) override;
    void release(int id) override;
    Reach reach() const override { return Reach::ThroughDesktop; }

    // The portal's name for a combination ("CTRL+ALT+s"), or empty for a key
    // it cannot name.
    static QString portalTrigger(const QKeySequence& keys);

private slots:
    void sessionCreated(uint response, const QVariantMap& results);
    void shortcutsBound(uint response, const QVariantMap& results);
    void activated(const QDBusObjectPath& session, const QString& shortcutId, qulonglong timestamp,
                   const QVariantMap& options);

private:
    struct Binding
    {
        QString shortcutId;
        QString trigger;
        std::function<void()> pressed;
    };
    void scheduleRebind();
    void rebind();
    void closeSession();
    // Sends a portal call that answers on a request object, listening there
    // first; false when the call could not be sent.
    bool request(const char* method, QVariantList arguments, QVariantMap options,
                 const char* responseSlot);
    void forgetRequest();

    QMap<int, Binding> m_bindings;
    int m_nextId = 1;
    bool m_rebindScheduled = false;
    QString m_session;         // the bound session's object path, or empty
    QString m_pendingRequest;  // the request whose answer is awaited
    const char* m_pendingSlot = nullptr;
    int m_nextToken = 1;
};
