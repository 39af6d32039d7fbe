#include "platform/linux/portal_global_hotkeys.h"

#include "platform/linux/portal_shortcuts.h"
#include "platform/linux/x11_global_hotkeys.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDebug>
#include <QGuiApplication>
#include <QPointer>

#include <X11/Xlib.h>

namespace {

constexpr int kProbeTimeoutMs = 1500;
constexpr int kKGlobalAccelTimeoutMs = 1500;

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

// One entry of kglobalaccel's allShortcutInfos (a(ssssssaiai)): the action's
// name and whether it has a key now.
struct ShortcutInfo
{
    QString action;
    bool hasKey = false;
};

QList<ShortcutInfo> readShortcutInfos(const QDBusArgument& argument)
{
    QList<ShortcutInfo> infos;
    argument.beginArray();
    while (!argument.atEnd()) {
        QString action, friendly, component, componentFriendly, context, contextFriendly;
        QList<int> keys, defaults;
        argument.beginStructure();
        argument >> action >> friendly >> component >> componentFriendly >> context
            >> contextFriendly >> keys >> defaults;
        argument.endStructure();
        infos.append(
            {action, std::any_of(keys.cbegin(), keys.cend(), [](int k) { return k != 0; })});
    }
    argument.endArray();
    return infos;
}

}  // namespace

QMap<QString, bool> kglobalaccelKeys(const QStringList& components, const QStringList& shortcutIds)
{
    QMap<QString, bool> keys;
    const QString service = QStringLiteral("org.kde.kglobalaccel");
    if (!bus().isConnected() || !bus().interface()
        || !bus().interface()->isServiceRegistered(service).value())
        return keys;
    for (const QString& component : components) {
        QDBusMessage get = QDBusMessage::createMethodCall(service, QStringLiteral("/kglobalaccel"),
                                                          QStringLiteral("org.kde.KGlobalAccel"),
                                                          QStringLiteral("getComponent"));
        get << component;
        const QDBusMessage path = bus().call(get, QDBus::Block, kKGlobalAccelTimeoutMs);
        if (path.type() != QDBusMessage::ReplyMessage || path.arguments().isEmpty())
            continue;
        QDBusMessage list = QDBusMessage::createMethodCall(
            service, path.arguments().first().value<QDBusObjectPath>().path(),
            QStringLiteral("org.kde.kglobalaccel.Component"), QStringLiteral("allShortcutInfos"));
        const QDBusMessage infos = bus().call(list, QDBus::Block, kKGlobalAccelTimeoutMs);
        if (infos.type() != QDBusMessage::ReplyMessage || infos.arguments().isEmpty())
            continue;
        for (const ShortcutInfo& info :
             readShortcutInfos(infos.arguments().first().value<QDBusArgument>()))
            if (shortcutIds.contains(info.action))
                keys.insert(info.action, info.hasKey);
        if (!keys.isEmpty())
            return keys;
    }
    return keys;
}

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
    m_answerTimer.setSingleShot(true);
    connect(&m_answerTimer, &QTimer::timeout, this, &PortalGlobalHotkeys::answerTimedOut);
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

int PortalGlobalHotkeys::bind(const QKeySequence& keys, std::function<void()> pressed,
                              std::function<void(bool)> settled)
{
    const QString trigger = portalTrigger(keys);
    if (trigger.isEmpty() || !bus().isConnected())
        return 0;
    for (const Binding& b : qAsConst(m_bindings)) {
        if (b.trigger == trigger)
            return 0;  // already bound by this program
    }
    const int id = m_nextId++;
    // The same combination keeps its identifier from run to run, so keys the
    // user picked for it in the desktop's settings stay with it.
    m_bindings.insert(id, {QStringLiteral("hotkey-") + trigger, trigger, std::move(pressed),
                           std::move(settled), State::Pending});
    scheduleRebind();
    return id;
}

void PortalGlobalHotkeys::release(int id)
{
    if (m_bindings.remove(id))
        scheduleRebind();
}

GlobalHotkeys::State PortalGlobalHotkeys::state(int id) const
{
    const auto it = m_bindings.constFind(id);
    return it == m_bindings.constEnd() ? State::Refused : it->state;
}

// Binds made together (the two at start-up) go to the portal as one set.
void PortalGlobalHotkeys::scheduleRebind()
{
    if (m_busy) {
        m_rebindAgain = true;  // after the answer on its way
        return;
    }
    if (m_rebindScheduled)
        return;
    m_rebindScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_rebindScheduled = false;
        rebind();
    });
}

QVariant PortalGlobalHotkeys::shortcutSet() const
{
    portal::Shortcuts shortcuts;
    for (const Binding& b : m_bindings) {
        shortcuts.append({b.shortcutId,
                          {{QStringLiteral("description"), QStringLiteral("tesk: ") + b.trigger},
                           {QStringLiteral("preferred_trigger"), b.trigger}}});
    }
    return QVariant::fromValue(shortcuts);
}

void PortalGlobalHotkeys::rebind()
{
    closeSession();
    m_rebindAgain = false;
    if (m_bindings.isEmpty())
        return;
    m_sent = QSet<int>();
    for (auto it = m_bindings.cbegin(); it != m_bindings.cend(); ++it)
        m_sent.insert(it.key());
    m_busy = true;
    m_answerTimer.start(kAnswerTimeoutMs);
    // The set goes with the session too: some desktops bind only what the
    // session was made with.
    const QVariantMap options{
        {QStringLiteral("session_handle_token"), QString::fromLatin1(kSessionName)},
        {QStringLiteral("shortcuts"), shortcutSet()}};
    if (!request("CreateSession", {}, options, SLOT(sessionCreated(uint, QVariantMap)))) {
        qWarning() << "the desktop's shortcut portal did not take a session: hot keys are off";
        settle({});
    }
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
        settle({});
        return;
    }
    m_session = session;
    if (!request("BindShortcuts",
                 {QVariant::fromValue(QDBusObjectPath(session)), shortcutSet(), QString()}, {},
                 SLOT(shortcutsBound(uint, QVariantMap)))) {
        qWarning() << "the desktop's shortcut portal did not take the hot keys";
        settle({});
    }
}

// The desktop says which shortcuts it bound (the user may have declined or
// changed some); where kglobalaccel keeps them, it says which got a key.
void PortalGlobalHotkeys::shortcutsBound(uint response, const QVariantMap& results)
{
    forgetRequest();
    QSet<QString> bound;
    if (response == 0) {
        portal::Shortcuts listed;
        results.value(QStringLiteral("shortcuts")).value<QDBusArgument>() >> listed;
        for (const portal::Shortcut& s : qAsConst(listed))
            bound.insert(s.id);
        QStringList ids(bound.cbegin(), bound.cend());
        const QMap<QString, bool> keys = kglobalaccelKeys(
            {QString::fromLatin1(kSessionName), QGuiApplication::desktopFileName()}, ids);
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            if (!it.value())
                bound.remove(it.key());
    } else {
        qWarning() << "the desktop did not bind the hot keys (answer" << response << ")";
    }
    settle(bound);
}

void PortalGlobalHotkeys::answerTimedOut()
{
    qWarning() << "the desktop's shortcut portal did not answer: hot keys are off";
    forgetRequest();
    settle({});
}

void PortalGlobalHotkeys::settle(const QSet<QString>& bound)
{
    m_answerTimer.stop();
    m_busy = false;
    // Each binding of the round gets its answer; the callbacks may bind or
    // release, so they run after the states are set, from copies.
    QList<std::pair<std::function<void(bool)>, bool>> calls;
    for (int id : qAsConst(m_sent)) {
        auto it = m_bindings.find(id);
        if (it == m_bindings.end())
            continue;  // released meanwhile
        const State now = bound.contains(it->shortcutId) ? State::Bound : State::Refused;
        if (now == State::Refused)
            qWarning().noquote() << "the desktop did not bind the hot key" << it->trigger;
        const bool changed = it->state != now;
        it->state = now;
        if (changed && it->settled)
            calls.append({it->settled, now == State::Bound});
    }
    m_sent.clear();
    QPointer<PortalGlobalHotkeys> self(this);
    for (const auto& call : qAsConst(calls))
        call.first(call.second);
    if (self && m_rebindAgain)
        scheduleRebind();
}

void PortalGlobalHotkeys::activated(const QDBusObjectPath& session, const QString& shortcutId,
                                    qulonglong, const QVariantMap&)
{
    if (session.path() != m_session)
        return;  // an earlier session's, or another program's
    for (const Binding& b : qAsConst(m_bindings)) {
        if (b.shortcutId == shortcutId && b.state == State::Bound) {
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
    // Waited for: a new session of the same name may be made right after.
    bus().call(close, QDBus::Block, kProbeTimeoutMs);
    m_session.clear();
}
