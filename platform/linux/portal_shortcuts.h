#pragma once
// The desktop portal's global-shortcuts interface as it travels on the
// session bus: the names, and a shortcut as the portal takes and gives it
// (an identifier with a dictionary: "description", "preferred_trigger",
// "trigger_description").

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

namespace portal {

extern const char kService[];          // org.freedesktop.portal.Desktop
extern const char kPath[];             // /org/freedesktop/portal/desktop
extern const char kGlobalShortcuts[];  // org.freedesktop.portal.GlobalShortcuts
extern const char kRequest[];          // org.freedesktop.portal.Request
extern const char kSession[];          // org.freedesktop.portal.Session

struct Shortcut
{
    QString id;
    QVariantMap data;
};
using Shortcuts = QList<Shortcut>;

// Makes the types known to the bus; safe to call more than once.
void registerTypes();

// The portal's name for a request or session object this connection
// creates with `token`.
QString requestPath(const QString& uniqueName, const QString& token);

}  // namespace portal

Q_DECLARE_METATYPE(portal::Shortcut)
Q_DECLARE_METATYPE(portal::Shortcuts)

QDBusArgument& operator<<(QDBusArgument& argument, const portal::Shortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, portal::Shortcut& shortcut);
