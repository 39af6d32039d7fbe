#include "platform/linux/portal_shortcuts.h"

#include <QDBusMetaType>

namespace portal {

const char kService[] = "org.freedesktop.portal.Desktop";
const char kPath[] = "/org/freedesktop/portal/desktop";
const char kGlobalShortcuts[] = "org.freedesktop.portal.GlobalShortcuts";
const char kRequest[] = "org.freedesktop.portal.Request";
const char kSession[] = "org.freedesktop.portal.Session";

void registerTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<Shortcut>();
        qDBusRegisterMetaType<Shortcuts>();
        return true;
    }();
    Q_UNUSED(registered);
}

// ":1.42" asks at /org/freedesktop/portal/desktop/request/1_42/<token>.
QString requestPath(const QString& uniqueName, const QString& token)
{
    QString sender = uniqueName;
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QString::fromLatin1(kPath) + QStringLiteral("/request/") + sender + QLatin1Char('/')
           + token;
}

}  // namespace portal

QDBusArgument& operator<<(QDBusArgument& argument, const portal::Shortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.data;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, portal::Shortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.data;
    argument.endStructure();
    return argument;
}
