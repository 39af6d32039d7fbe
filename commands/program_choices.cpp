#include "commands/program_choices.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

QVector<ProgramChoice> programChoices(const QSet<QString>& running,
                                      const QVector<InstalledProgram>& installed,
                                      const QString& own)
{
    QHash<QString, ProgramChoice> byPath;
    for (const InstalledProgram& program : installed) {
        if (program.path.isEmpty() || byPath.contains(program.path))
            continue;  // the first application that runs a file names it
        byPath.insert(program.path, {program.name, program.path, false});
    }
    for (const QString& path : running) {
        // A process may run what is no file to bind (a program run from
        // memory shows as "/memfd:…").
        if (path.isEmpty() || !QFileInfo(path).isFile())
            continue;
        auto it = byPath.find(path);
        if (it == byPath.end())
            it = byPath.insert(path, {QFileInfo(path).fileName(), path, false});
        it->running = true;
    }
    byPath.remove(own);
    QVector<ProgramChoice> choices = byPath.values().toVector();
    std::sort(choices.begin(), choices.end(), [](const ProgramChoice& a, const ProgramChoice& b) {
        if (a.running != b.running)
            return a.running;
        const int byName =
            QString::localeAwareCompare(a.name.toCaseFolded(), b.name.toCaseFolded());
        return byName != 0 ? byName < 0 : a.path < b.path;
    });
    return choices;
}

QByteArray programChoicesJson(const QVector<ProgramChoice>& choices)
{
    QJsonArray list;
    for (const ProgramChoice& choice : choices)
        list.append(QJsonObject{{QStringLiteral("name"), choice.name},
                                {QStringLiteral("path"), choice.path},
                                {QStringLiteral("running"), choice.running}});
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}
