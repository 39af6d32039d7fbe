#include "platform/linux/kconfig_file.h"

#include "platform/linux/xdg_user_folder.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

namespace {

// Configuration files are small; a larger one is not read at all.
constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;
// The longest wait for KConfig's lock on the file.
constexpr int kLockWaitMs = 100;

// The file's lines as bytes: lines this program does not change are written
// back exactly as they were, whatever their encoding.
bool readLines(const QString& path, QByteArrayList* lines)
{
    if (path.isEmpty())
        return false;  // no configuration folder: nothing to read
    QFile file(path);
    const QFileInfo info(path);
    if (!info.exists())
        return true;  // no file yet: no lines
    if (!info.isFile() || info.size() > kMaxFileSize || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (bytes.size() > kMaxFileSize)
        return false;
    *lines = bytes.split('\n');
    if (!lines->isEmpty() && lines->last().isEmpty())
        lines->removeLast();  // the final newline
    return true;
}

bool isGroupLine(const QString& line)
{
    return line.trimmed().startsWith(QLatin1Char('['));
}

// "[A][B]" is the group "A" then "B" (a nested group); "[$i]" after the name
// locks it. Returns the group's name as "A][B" (how KDE's tools name nested
// groups on their command line) and whether it is locked.
QString groupName(const QString& line, bool* locked)
{
    QString text = line.trimmed();
    *locked = false;
    if (text.endsWith(QLatin1String("[$i]"))) {
        *locked = true;
        text.chop(4);
    }
    if (text.size() < 2 || !text.startsWith(QLatin1Char('[')) || !text.endsWith(QLatin1Char(']')))
        return QString();
    return text.mid(1, text.size() - 2);
}

struct EntryLine
{
    QString key;
    QString options;  // "[$i]", "[de]", …
    QString value;
};

std::optional<EntryLine> parseEntry(const QString& line)
{
    const QString text = line.trimmed();
    if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
        return std::nullopt;
    const int equals = text.indexOf(QLatin1Char('='));
    if (equals <= 0)
        return std::nullopt;
    QString key = text.left(equals).trimmed();
    EntryLine entry;
    const int bracket = key.indexOf(QLatin1Char('['));
    if (bracket >= 0) {
        entry.options = key.mid(bracket);
        key.truncate(bracket);
    }
    entry.key = key.trimmed();
    entry.value = text.mid(equals + 1).trimmed();
    return entry;
}

// A value that KConfig would store escaped (or that would break the line).
bool needsEscaping(const QString& value)
{
    for (const QChar c : value) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
            || c == QLatin1Char('\t') || c.unicode() < 0x20)
            return true;
    }
    return value.startsWith(QLatin1Char(' ')) || value.endsWith(QLatin1Char(' '));
}

}  // namespace

QString kdeConfigPath(const QString& fileName)
{
    const QString folder = xdgUserFolder("XDG_CONFIG_HOME", ".config");
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + fileName;
}

std::optional<QString> readKConfigEntry(const QString& path, const QString& group,
                                        const QString& key)
{
    QByteArrayList lines;
    if (!readLines(path, &lines))
        return std::nullopt;
    bool inGroup = false;
    std::optional<QString> found;
    for (const QByteArray& bytes : lines) {
        const QString line = QString::fromUtf8(bytes);
        if (isGroupLine(line)) {
            bool locked = false;
            inGroup = groupName(line, &locked) == group;
            continue;
        }
        if (!inGroup)
            continue;
        const auto entry = parseEntry(line);
        // A later line of the same key wins, as in KConfig; localised
        // variants ("key[de]") are other entries.
        if (entry && entry->key == key
            && (entry->options.isEmpty() || entry->options.startsWith(QLatin1String("[$"))))
            found = entry->value;
    }
    return found;
}

bool writeKConfigEntry(const QString& path, const QString& group, const QString& key,
                       const QString& value)
{
    if (path.isEmpty() || group.isEmpty() || key.isEmpty() || needsEscaping(value))
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // KConfig's writers hold this lock while they replace the file, for
    // milliseconds. This runs on the user interface's thread: a lock held
    // longer is not waited out (the setting answers that it failed).
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs))
        return false;

    QByteArrayList lines;
    if (!readLines(path, &lines))
        return false;

    const QByteArray entryLine = (key + QLatin1Char('=') + value).toUtf8();
    bool inGroup = false;
    bool beforeFirstGroup = true;
    int groupEnd = -1;  // the line after the group's last entry
    int keyLine = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines.at(i));
        if (isGroupLine(line)) {
            bool locked = false;
            const QString name = groupName(line, &locked);
            if (beforeFirstGroup && line.trimmed() == QLatin1String("[$i]"))
                return false;  // the whole file is locked
            beforeFirstGroup = false;
            inGroup = name == group;
            if (inGroup && locked)
                return false;
            if (inGroup)
                groupEnd = i + 1;
            continue;
        }
        if (!inGroup)
            continue;
        if (!line.trimmed().isEmpty())
            groupEnd = i + 1;
        const auto entry = parseEntry(line);
        if (!entry || entry->key != key)
            continue;
        if (entry->options.contains(QLatin1String("$i")))
            return false;
        if (entry->options.isEmpty())
            keyLine = i;
    }

    // A file written with CR LF keeps its line ends: a changed or new line
    // ends as the line it replaces, or as the file's first line does.
    const auto endedLike = [&](int index, const QByteArray& line) {
        const bool crlf = index >= 0 && index < lines.size()
                              ? lines.at(index).endsWith('\r')
                              : !lines.isEmpty() && lines.first().endsWith('\r');
        return crlf ? line + '\r' : line;
    };
    if (keyLine >= 0) {
        lines[keyLine] = endedLike(keyLine, entryLine);
    } else if (groupEnd >= 0) {
        lines.insert(groupEnd, endedLike(groupEnd - 1, entryLine));
    } else {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(endedLike(-1, QByteArray()));
        lines.append(endedLike(-1, (QLatin1Char('[') + group + QLatin1Char(']')).toUtf8()));
        lines.append(endedLike(-1, entryLine));
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(lines.join('\n') + '\n');
    if (!file.commit())
        return false;
    return readKConfigEntry(path, group, key) == value;
}
