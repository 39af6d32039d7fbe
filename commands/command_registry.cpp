#include "commands/command_registry.h"

#include "commands/argument_readings.h"
#include "commands/command_host.h"
#include "commands/document_call.h"

#include <QJsonDocument>
#include <QJsonObject>

const QVector<CommandEntry>& commandRegistry()
{
    static const QVector<CommandEntry> registry = deviceCommandEntries() + profileCommandEntries()
                                                  + settingsCommandEntries()
                                                  + desktopCommandEntries();
    return registry;
}

const CommandEntry* findCommand(const QString& funcname)
{
    for (const CommandEntry& entry : commandRegistry())
        if (entry.name == funcname)
            return &entry;
    return nullptr;
}

bool hasRequiredMembers(const CommandEntry& command, const QVariantMap& params)
{
    for (const QString& member : command.needs)
        if (!params.contains(member))
            return false;
    return true;
}

void dispatchCommand(CommandHost& host, const QString& funcname, const QVariantMap& params,
                     const CallbackPtr& callback)
{
    const CommandEntry* command = findCommand(funcname);
    if (!command)
        return;  // no answer
    if (!hasRequiredMembers(*command, params))
        return;  // no answer
    if (command->onDocuments) {
        DocumentCall call{host.documents(), params, callback, command->failure};
        command->onDocuments(call);
        return;
    }
    command->handler(host, params, callback);
}

CommandEntry documentCommand(const char* name, const QStringList& needs, DocumentHandler handler,
                             const char* failure)
{
    CommandEntry entry;
    entry.name = QString::fromLatin1(name);
    entry.needs = needs;
    entry.onDocuments = handler;
    entry.failure = QString::fromLatin1(failure);
    return entry;
}

void dispatchRequest(CommandHost& host, const QString& request, const CallbackPtr& callback)
{
    const QJsonDocument doc = QJsonDocument::fromJson(request.toUtf8());
    if (!doc.isObject())
        return;
    const QVariantMap params = doc.object().toVariantMap();
    if (!params.contains(QStringLiteral("funcname")))
        return;
    dispatchCommand(host, readText(params, QStringLiteral("funcname")), params, callback);
}
