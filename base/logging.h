#pragma once
// The program's log, "web.log": one line per message, naming the source file
// and line, written only when the message's level reaches the minimum level.
// Usable from any thread.

#include <QString>

namespace logging {

enum class Level { Verbose = -1, Debug = 0, Info = 1, Warning = 2, Error = 3 };

// Where the log goes; a relative path is taken from the working directory,
// and an empty one keeps no log.
void setFile(const QString& path);
void setMinimumLevel(Level level);
Level minimumLevel();
// Reads a level name ("verbose", "debug", "info", "warning", "error");
// anything else gives `fallback`.
Level levelFromName(const QString& name, Level fallback);

bool enabled(Level level);
// Writes one line. A log file that is a link or not a regular file is not
// written to.
void write(Level level, const char* file, int line, const QString& text);
// `text` as one line of the log: line breaks and other control characters
// are written as escapes ("\n", "\x{1b}"), so text from a page or a server
// cannot make a line that looks like the program's own.
QString logSafe(const QString& text);

}  // namespace logging

#define TESK_LOG(level, text)                                                                      \
    do {                                                                                           \
        if (logging::enabled(level))                                                               \
            logging::write(level, __FILE__, __LINE__, text);                                       \
    } while (0)
// The same, naming `source` instead of the file: the parts that the log
// names by their own name ("cefapplication", "updatesystem", ...).
#define TESK_LOG_AS(level, source, text)                                                           \
    do {                                                                                           \
        if (logging::enabled(level))                                                               \
            logging::write(level, source, __LINE__, text);                                         \
    } while (0)
#define LOG_INFO_AS(source, text) TESK_LOG_AS(logging::Level::Info, source, text)
#define LOG_WARNING_AS(source, text) TESK_LOG_AS(logging::Level::Warning, source, text)
#define LOG_INFO(text) TESK_LOG(logging::Level::Info, text)
#define LOG_DEBUG(text) TESK_LOG(logging::Level::Debug, text)
#define LOG_WARNING(text) TESK_LOG(logging::Level::Warning, text)
