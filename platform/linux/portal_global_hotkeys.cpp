#include "platform/linux/portal_global_hotkeys.h"

#include "platform/linux/portal_shortcuts.h"
#include "platform/linux/x11_global_hotkeys.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDebug>
#include <QTimer>

#include <X11/Xlib.h>

namespace {

constexpr int kProbeTimeoutMs = 1500;

QDBusConnection bus()
{
    return QDBusConnection::sessionBus();
}

QDBusMessage portalCall(const char* interface, const char* method)
{
    return QDBusMessage::createMethodCall(
        QString::fromLatin1(portal::kService), QString::fromLatin1(portal::kPath),
        QString::fromLatin1(interface), QString::fromLatin1(method));
}

}  // namespace

bool PortalGlobalHotkeys::available()
{
    if (!bus().isConnected())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        QString::fromLatin1(portal::kService), QString::fromLatin1(portal::kPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString::fromLatin1(portal::kGlobalShortcuts) << QStringLiteral("version");
    const QDBusMessage reply = bus().call(get, QDBus::Block, kProbeTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
           && reply.arguments().first().value<QDBusVariant>().variant().toUInt() >= 1;
}

PortalGlobalHotkeys::PortalGlobalHotkeys()
{
    portal::registerTypes();
    bus().connect(QString::fromLatin1(portal::kService), QString::fromLatin1(portal::kPath),
                  QString::fromLatin1(portal::kGlobalShortcuts), QStringLiteral("Activated"), this,
                  SLOT(activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
}

PortalGlobalHotkeys::~PortalGlobalHotkeys()
{
    closeSession();
}

QString PortalGlobalHotkeys::portalTrigger(const QKeySequence& keys)
{
    if (keys.isEmpty())
        return QString();
    unsigned long keysym = 0;
    unsigned xModifiers = 0;
    const int combination = keys[0];
    if (!x11KeyOf(combination, &keysym, &xModifiers))
        return QString();
    const char* name = XKeysymToString(keysym);
    if (!name)
        return QString();
    QStringList parts;
    if (combination & Qt::ControlModifier)
        parts << QStringLiteral("CTRL");
    if (combination & Qt::AltModifier)
        parts << QStringLiteral("ALT");
    if (combination & Qt::ShiftModifier)
        parts << QStringLiteral("SHIFT");
    if (combination & Qt::MetaModifier)
        parts << QStringLiteral("LOGO");
    parts << QString::fromLatin1(name);
    return parts.join(QLatin1Char('+'));
}

int PortalGlobalHotkeys::bind(const QKeySequence& keys, std::function<void()> pressed)
{
    const QString trigger = portalTrigger(keys);
    if (trigger.isEmpty() || !bus().isConnected())
        return 0;
    for (const Binding& b : m_bindings) {
        if (b.trigger == trigger)
            return 0;  // already bound by this program
    }
    const int id = m_nextId++;
    // The same combination keeps its identifier from run to run, so keys the
    // user picked for it in the desktop's settings stay with it.
    m_bindings.insert(id, {QStringLiteral("hotkey-") + trigger, trigger, std::move(pressed)});
    scheduleRebind();
    return id;
}

void PortalGlobalHotkeys::release(int id)
{
    if (m_bindings.remove(id))
        scheduleRebind();
}

// Binds made together (the two at start-up) go to the portal as one set.
void PortalGlobalHotkeys::scheduleRebind()
{
    if (m_rebindScheduled)
        return;
    m_rebindScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_rebindScheduled = false;
        rebind();
    });
}

void PortalGlobalHotkeys::rebind()
{
    closeSession();
    if (m_bindings.isEmpty())
        return;
    const QVariantMap options{
        {QStringLiteral("session_handle_token"), QStringLiteral("tesk%1").arg(m_nextToken++)}};
    if (!request("CreateSession", {}, options, SLOT(sessionCreated(uint, QVariantMap))))
        qWarning() << "the desktop's shortcut portal did not take a session: hot keys are off";
}

bool PortalGlobalHotkeys::request(const char* method, QVariantList arguments, QVariantMap options,
                                  const char* responseSlot)
{
    const QString token = QStringLiteral("tesk%1").arg(m_nextToken++);
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);
    const QString path = portal::requestPath(bus().baseService(), token);
    bus().connect(QString::fromLatin1(portal::kService), path,
                  QString::fromLatin1(portal::kRequest), QStringLiteral("Response"), this,
                  responseSlot);
    QDBusMessage call = portalCall(portal::kGlobalShortcuts, method);
    call.setArguments(arguments);
    m_pendingRequest = path;
    m_pendingSlot = responseSlot;
    return bus().send(call);
}

void PortalGlobalHotkeys::forgetRequest()
{
    if (m_pendingRequest.isEmpty())
        return;
    bus().disconnect(QString::fromLatin1(portal::kService), m_pendingRequest,
                     QString::fromLatin1(portal::kRequest), QStringLiteral("Response"), this,
                     m_pendingSlot);
    m_pendingRequest.clear();
}

void PortalGlobalHotkeys::sessionCreated(uint response, const QVariantMap& results)
{
    forgetRequest();
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    const QString session = handle.canConvert<QDBusObjectPath>()
                                ? handle.value<QDBusObjectPath>().path()
                                : handle.toString();
    if (response != 0 || session.isEmpty()) {
        qWarning() << "the desktop's shortcut portal refused a session: hot keys are off";
        return;
    }
    m_session = session;
    portal::Shortcuts shortcuts;
    for (const Binding& b : m_bindings) {
        shortcuts.append({b.shortcutId,
                          {{QStringLiteral("description"), QStringLiteral("tesk: ") + b.trigger},
                           {QStringLiteral("preferred_trigger"), b.trigger}}});
    }
    if (!request("BindShortcuts",
                 {QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(shortcuts),
                  QString()},
                 {}, SLOT(shortcutsBound(uint, QVariantMap))))
        qWarning() << "the desktop's shortcut portal did not take the hot keys";
}

// The desktop says which shortcuts it bound (the user may have declined or
// changed some); the ones it left out are said in the log.
void PortalGlobalHotkeys::shortcutsBound(uint response, const QVariantMap& results)
{
    forgetRequest();
    if (response != 0) {
        qWarning() << "the desktop did not bind the hot keys (answer" << response << ")";
        return;
    }
    portal::Shortcuts bound;
    results.value(QStringLiteral("shortcuts")).value<QDBusArgument>() >> bound;
    for (const Binding& b : m_bindings) {
        const bool found =
            std::any_of(bound.cbegin(), bound.cend(),
                        [&](const portal::Shortcut& s) { return s.id == b.shortcutId; });
        if (!found)
            qWarning().noquote() << "the desktop did not bind the hot key" << b.trigger;
    }
}

void PortalGlobalHotkeys::activated(const QDBusObjectPath& session, const QString& shortcutId,
                                    qulonglong, const QVariantMap&)
{
    if (session.path() != m_session)
        return;  // an earlier session's, or another program's
    for (const Binding& b : m_bindings) {
        if (b.shortcutId == shortcutId) {
            // Copied: the handler may bind or release.
            const std::function<void()> pressed = b.pressed;
            pressed();
            return;
        }
    }
}

void PortalGlobalHotkeys::closeSession()
{
    // An answer still on its way belongs to the set being replaced.
    forgetRequest();
    if (m_session.isEmpty())
        return;
    QDBusMessage close = QDBusMessage::createMethodCall(
        QString::fromLatin1(portal::kService), m_session, QString::fromLatin1(portal::kSession),
        QStringLiteral("Close"));
    bus().send(close);
    m_session.clear();
}
