#pragma once
// The page commands. Each is one entry: its name, the request members that
// must be present, and the handler that carries it out. A family declares its
// entries beside its handlers (device_commands.cpp, profile_commands.cpp,
// settings_commands.cpp); the dispatcher looks a command up here and calls
// its handler, so a command is found, and added, in exactly one place.

#include "base/query_callback.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

class CommandHost;
struct DocumentCall;

// Reads the arguments, does the work and answers through the callback (or
// stays silent where the protocol says so). Runs on the main thread, with the
// host (the main window) that received the query.
using CommandHandler = void (*)(CommandHost& host, const QVariantMap& params,
                                const CallbackPtr& callback);
// A profile document command: the same, on the host's kept documents, with
// its entry's failure text (document_call.h).
using DocumentHandler = void (*)(DocumentCall& call);

struct CommandEntry
{
    QString name;
    QStringList needs;
    CommandHandler handler = nullptr;
    // The handler runs a modal loop (a file dialog): it is carried out from
    // the main window's event queue, never inside the engine's delivery of
    // the query, so that the page's other queries go on meanwhile.
    bool runsModalLoop = false;
    // For a profile document command, in place of `handler`: its handler
    // and the answer when a document does not parse.
    DocumentHandler onDocuments = nullptr;
    QString failure = {};
};

// The entry of a profile document command.
CommandEntry documentCommand(const char* name, const QStringList& needs, DocumentHandler handler,
                             const char* failure);

// Every page command, family by family.
const QVector<CommandEntry>& commandRegistry();
// The entry whose name equals `funcname` exactly, or null.
const CommandEntry* findCommand(const QString& funcname);
// Every needed member is present, whatever its value.
bool hasRequiredMembers(const CommandEntry& command, const QVariantMap& params);
// Carries out the command `funcname` for `host`: an unknown command or a
// missing member is not answered.
void dispatchCommand(CommandHost& host, const QString& funcname, const QVariantMap& params,
                     const CallbackPtr& callback);
// Carries out a request as the page sends it: a JSON object with a member
// "funcname" (anything else is not answered).
void dispatchRequest(CommandHost& host, const QString& request, const CallbackPtr& callback);

// The families' entries, each defined beside its handlers.
QVector<CommandEntry> deviceCommandEntries();
QVector<CommandEntry> profileCommandEntries();
QVector<CommandEntry> settingsCommandEntries();
QVector<CommandEntry> desktopCommandEntries();
