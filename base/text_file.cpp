#include "base/text_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// POSIX here: a file the page names is opened without blocking (a pipe in
// its place must not hang the program) and then looked at through the
// descriptor that was opened, which Qt's file classes cannot do.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

bool readRegularFile(const QString& path, QByteArray* bytes, qint64 limit)
{
    // Opened first and then looked at, so what is read is what was looked
    // at; without blocking, so a pipe put in the file's place cannot hang
    // the program in open().
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st;
    bool whole = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= limit;
    if (whole) {
        // The file may grow while it is read: one byte more than the limit
        // shows that it did.
        QByteArray data(int(std::min<qint64>(qint64(st.st_size) + 1, limit + 1)),
                        Qt::Uninitialized);
        qint64 got = 0;
        for (;;) {
            if (got == data.size()) {
                if (got > limit)
                    break;
                data.resize(int(std::min<qint64>(limit + 1, got * 2 + 4096)));
            }
            const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                whole = n == 0;
                break;
            }
            got += n;
        }
        data.resize(int(got));
        whole = whole && got <= limit;
        if (whole)
            *bytes = data;
    }
    ::close(fd);
    return whole;
}

QByteArray textFileBytes(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace("\r\n", "\n");
    bytes.replace("\n", "\r\n");
    return bytes;
}

bool writeTextFile(const QString& path, const QString& text)
{
    const QByteArray bytes = textFileBytes(text);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
