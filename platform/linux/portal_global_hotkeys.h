#pragma once
// Hot keys through the desktop portal's global shortcuts, for a Wayland
// session whose desktop offers them: the compositor, not X, sees every key.
// The program asks for a set of shortcuts with their preferred keys; the
// desktop may ask the user to confirm, or let them pick other keys in its own
// shortcut settings, and says which it bound. Whenever the set changes, the
// portal session is made again with the whole set.
//
// What desktops do differs from what the portal's documentation says, and
// both are served:
//   - The documentation binds a session's shortcuts in BindShortcuts. KDE's
//     backend in Plasma 5.27 (Debian 12) takes them only from CreateSession's
//     options and ignores BindShortcuts': the set goes with both.
//   - KDE keeps the shortcuts under the session's name (its kglobalaccel
//     component) and refuses a key that an earlier name holds: the session
//     keeps one name, kSessionName, across rebinds and runs.
//   - KDE's answer names the keys it asked for, not the ones kglobalaccel
//     gave (none, when another program holds the key): where kglobalaccel
//     is on the bus, it is asked which shortcut really has a key.
// A binding is Pending until the answer (or kAnswerTimeoutMs) and Bound or
// Refused after.

#include "platform/global_hotkeys.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QVariantMap>

class QDBusObjectPath;

class PortalGlobalHotkeys : public QObject, public GlobalHotkeys
{
    Q_OBJECT
public:
    // Whether the session bus has a portal with global shortcuts.
    static bool available();

    // The portal session's name, the same in every run.
    static constexpr char kSessionName[] = "tesk";
    // How long the desktop may take to answer (it may ask the user).
    static constexpr int kAnswerTimeoutMs = 25000;

    PortalGlobalHotkeys();
    ~PortalGlobalHotkeys() override;

    int bind(const QKeySequence& keys, std::function<void()> pressed,
             std::function<void(bool bound)> settled = {}) override;
    void release(int id) override;
    State state(int id) const override;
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
        std::function<void(bool)> settled;
        State state = State::Pending;
    };
    void scheduleRebind();
    void rebind();
    void closeSession();
    // The set as the portal takes it.
    QVariant shortcutSet() const;
    // Sends a portal call that answers on a request object, listening there
    // first; false when the call could not be sent.
    bool request(const char* method, QVariantList arguments, QVariantMap options,
                 const char* responseSlot);
    void forgetRequest();
    // The answer for the bindings sent: each is bound when `bound` names it.
    void settle(const QSet<QString>& bound);
    void answerTimedOut();

    QMap<int, Binding> m_bindings;
    int m_nextId = 1;
    bool m_rebindScheduled = false;
    bool m_busy = false;         // a CreateSession / BindShortcuts round is on its way
    bool m_rebindAgain = false;  // the set changed during that round
    QSet<int> m_sent;            // the bindings that round is about
    QString m_session;           // the session's object path, or empty
    QString m_pendingRequest;    // the request whose answer is awaited
    const char* m_pendingSlot = nullptr;
    int m_nextToken = 1;
    QTimer m_answerTimer;
};

// Which of `shortcutIds` kglobalaccel (KDE's shortcut daemon) gave a key,
// for the component of one of `components` (the first it knows); empty when
// kglobalaccel is not on the session bus or knows none of them.
QMap<QString, bool> kglobalaccelKeys(const QStringList& components, const QStringList& shortcutIds);
