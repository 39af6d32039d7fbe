#include "base/logging.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

// POSIX here: the log is opened without following a link at its place
// (O_NOFOLLOW), which Qt's file classes cannot do.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace logging {
namespace {

std::atomic<int> g_minimum{int(Level::Info)};
QMutex g_mutex;
QString g_path = QStringLiteral("web.log");
QFile* g_file = nullptr;

const char* levelName(Level level)
{
    switch (level) {
    case Level::Verbose: return "VERBOSE";
    case Level::Debug: return "DEBUG";
    case Level::Info: return "INFO";
    case Level::Warning: return "WARNING";
    case Level::Error: return "ERROR";
    }
    return "INFO";
}

QByteArray baseName(const char* file)
{
    QByteArray name(file);
    const int slash = name.lastIndexOf('/');
    return slash >= 0 ? name.mid(slash + 1) : name;
}

// Opens the log for appending. A link at its place is not followed (one
// planted there would have the program append to whatever it points at),
// and only a regular file is written.
QFile* openLog(const QString& path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(),
               O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    struct stat st;
    auto* file = new QFile;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
        || !file->open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                       QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        delete file;
        return nullptr;
    }
    return file;
}

}  // namespace

QString logSafe(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\n')
            out += QLatin1String("\\n");
        else if (u == '\r')
            out += QLatin1String("\\r");
        else if ((u < 0x20 && u != '\t') || u == 0x7f || u == 0x85 || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\x{%1}").arg(u, 0, 16);
        else
            out += c;
    }
    return out;
}

void setFile(const QString& path)
{
    QMutexLocker lock(&g_mutex);
    g_path = path;
    delete g_file;
    g_file = nullptr;
}

void setMinimumLevel(Level level)
{
    g_minimum = int(level);
}

Level minimumLevel()
{
    return Level(g_minimum.load());
}

Level levelFromName(const QString& name, Level fallback)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("verbose"))
        return Level::Verbose;
    if (n == QLatin1String("debug"))
        return Level::Debug;
    if (n == QLatin1String("info"))
        return Level::Info;
    if (n == QLatin1String("warning"))
        return Level::Warning;
    if (n == QLatin1String("error"))
        return Level::Error;
    return fallback;
}

bool enabled(Level level)
{
    return int(level) >= g_minimum.load();
}

void write(Level level, const char* file, int line, const QString& text)
{
    // Same shape as the engine's own log lines:
    // [MMDD/hhmmss.zzz:LEVEL:file.cpp(line)] text
    const QByteArray stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("MMdd/hhmmss.zzz")).toLatin1();
    QByteArray out;
    out.reserve(64 + text.size());
    out += '[';
    out += stamp;
    out += ':';
    out += levelName(level);
    out += ':';
    out += baseName(file);
    out += '(';
    out += QByteArray::number(line);
    out += ")] ";
    // One message, one line: text from the page or a server cannot start a
    // line of its own that looks like the program's.
    out += logSafe(text).toUtf8();
    out += '\n';

    QMutexLocker lock(&g_mutex);
    if (g_path.isEmpty())
        return;  // no log is kept
    if (!g_file)
        g_file = openLog(g_path);
    if (!g_file)
        return;  // tried again with the next line
    g_file->write(out);
}

}  // namespace logging
