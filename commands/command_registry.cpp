#include "commands/command_registry.h"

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
