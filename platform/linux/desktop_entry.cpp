#include "platform/linux/desktop_entry.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace {

// A string value's escapes: \s \n \t \r and \\. Any other backslash stays,
// for the Exec rules to read.
QString unescapeValue(const QString& raw)
{
    QString value;
    value.reserve(raw.size());
    for (int i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c != QLatin1Char('\\') || i + 1 == raw.size()) {
            value += c;
            continue;
        }
        const QChar next = raw.at(++i);
        switch (next.unicode()) {
        case 's': value += QLatin1Char(' '); break;
        case 'n': value += QLatin1Char('\n'); break;
        case 't': value += QLatin1Char('\t'); break;
        case 'r': value += QLatin1Char('\r'); break;
        case '\\': value += QLatin1Char('\\'); break;
        default: value += c; value += next;
        }
    }
    return value;
}

bool isTrue(const QString& value)
{
    return value == QLatin1String("true");
}

// The arguments of an Exec value, as the format's quoting gives them: split
// at blanks outside double quotes; inside quotes a backslash takes the
// next character. A field code (%U, %f, ...) outside quotes marks its
// argument; "%%" is a percent sign. False for an open quote.
struct ExecArgument
{
    QString text;
    bool fieldCode = false;
};
bool splitExec(const QString& exec, QVector<ExecArgument>* arguments)
{
    ExecArgument current;
    bool inArgument = false, quoted = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                current.text += exec.at(++i);
            } else {
                current.text += c;
            }
            continue;
        }
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inArgument)
                arguments->append(current);
            current = ExecArgument();
            inArgument = false;
            continue;
        }
        inArgument = true;
        if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('%') && i + 1 < exec.size()) {
            if (exec.at(++i) == QLatin1Char('%'))
                current.text += QLatin1Char('%');
            else
                current.fieldCode = true;
        } else {
            current.text += c;
        }
    }
    if (quoted)
        return false;
    if (inArgument)
        arguments->append(current);
    return true;
}

// An executable regular file (through links), by its resolved path.
QString executableFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isExecutable())
        return QString();
    return info.canonicalFilePath();
}

}  // namespace

std::optional<DesktopEntry> parseDesktopEntry(const QByteArray& text, const QStringList& languages)
{
    DesktopEntry entry;
    bool seenGroup = false, inGroup = false;
    QSet<QString> seenKeys;
    QHash<QString, QString> names;  // by locale, "" unlocalised
    QString type;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // The first [Desktop Entry] is the one; a second is not read.
            inGroup = !seenGroup && line == QLatin1String("[Desktop Entry]");
            seenGroup = seenGroup || inGroup;
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (!inGroup || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (seenKeys.contains(key))
            continue;  // the first of a key counts
        seenKeys.insert(key);
        const QString value = unescapeValue(line.mid(equals + 1).trimmed());
        if (key == QLatin1String("Name")) {
            names.insert(QString(), value);
        } else if (key.startsWith(QLatin1String("Name[")) && key.endsWith(QLatin1Char(']'))) {
            names.insert(key.mid(5, key.size() - 6), value);
        } else if (key == QLatin1String("Type")) {
            type = value;
        } else if (key == QLatin1String("Exec")) {
            entry.exec = value;
        } else if (key == QLatin1String("TryExec")) {
            entry.tryExec = value;
        } else if (key == QLatin1String("Hidden")) {
            entry.hidden = isTrue(value);
        } else if (key == QLatin1String("NoDisplay")) {
            entry.noDisplay = isTrue(value);
        }
    }
    if (!seenGroup)
        return std::nullopt;
    entry.application = type == QLatin1String("Application");
    entry.name = names.value(QString());
    for (const QString& language : languages) {
        const auto it = names.constFind(language);
        if (!language.isEmpty() && it != names.constEnd() && !it->isEmpty()) {
            entry.name = *it;
            break;
        }
    }
    return entry;
}

QStringList desktopEntryLanguages(const QString& locale)
{
    // language[_COUNTRY][.ENCODING][@MODIFIER]
    QString rest = locale;
    QString modifier;
    const int at = rest.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        modifier = rest.mid(at);
        rest.truncate(at);
    }
    const int dot = rest.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        rest.truncate(dot);
    const QString language = rest.section(QLatin1Char('_'), 0, 0);
    if (language.isEmpty() || language == QLatin1String("C") || language == QLatin1String("POSIX"))
        return {};
    QStringList keys;
    const bool country = rest.contains(QLatin1Char('_'));
    if (country && !modifier.isEmpty())
        keys << rest + modifier;
    if (country)
        keys << rest;
    if (!modifier.isEmpty())
        keys << language + modifier;
    keys << language;
    return keys;
}

QString execProgram(const QString& exec)
{
    QVector<ExecArgument> arguments;
    if (!splitExec(exec, &arguments))
        return QString();
    int i = 0;
    // "env NAME=value program …": the program is the one after the settings.
    if (!arguments.isEmpty() && !arguments.at(0).fieldCode
        && QFileInfo(arguments.at(0).text).fileName() == QLatin1String("env")) {
        for (i = 1; i < arguments.size(); ++i) {
            const QString& text = arguments.at(i).text;
            if (text.startsWith(QLatin1Char('-')))
                return QString();  // its options change what it runs
            if (!text.contains(QLatin1Char('=')))
                break;
        }
    }
    if (i >= arguments.size() || arguments.at(i).fieldCode || arguments.at(i).text.isEmpty())
        return QString();
    return arguments.at(i).text;
}

QString resolveProgram(const QString& program, const QStringList& searchPath)
{
    if (program.isEmpty() || program.contains(QChar(0)))
        return QString();
    if (program.startsWith(QLatin1Char('/')))
        return executableFile(program);
    if (program.contains(QLatin1Char('/')))
        return QString();  // relative to a folder nobody chose
    for (const QString& folder : searchPath) {
        if (!QDir::isAbsolutePath(folder))
            continue;
        const QString found = executableFile(folder + QLatin1Char('/') + program);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

QStringList searchPathFolders(const QByteArray& pathVariable)
{
    QStringList folders;
    for (const QByteArray& folder : pathVariable.split(':')) {
        if (!folder.isEmpty())
            folders << QFile::decodeName(folder);
    }
    if (folders.isEmpty())
        folders = QStringList{QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin"),
                              QStringLiteral("/bin")};
    return folders;
}
