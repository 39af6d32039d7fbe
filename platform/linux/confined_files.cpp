#include "platform/confined_files.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// Closes a descriptor when it goes.
struct Fd
{
    int fd = -1;
    explicit Fd(int value = -1)
        : fd(value)
    {
    }
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    void reset(int value)
    {
        if (fd >= 0)
            ::close(fd);
        fd = value;
    }
};

bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// Opens the folder that holds `relative` below `folder`, no link followed
// below `folder`; `name` gets the last part. -1 when it cannot.
int openParentBelow(const QString& folder, const QString& relative, QByteArray* name)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    for (const QString& part : parts)
        if (!isPlainName(part))
            return -1;
    Fd dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int i = 0; dir.fd >= 0 && i < parts.size() - 1; ++i)
        dir.reset(::openat(dir.fd, QFile::encodeName(parts.at(i)).constData(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.fd < 0)
        return -1;
    *name = QFile::encodeName(parts.last());
    const int fd = dir.fd;
    dir.fd = -1;
    return fd;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Writes `bytes` as `name` in the open folder `dir`: a new file beside it,
// flushed, renamed over the name.
bool replaceIn(int dir, const QByteArray& name, const QByteArray& bytes)
{
    mode_t mode = 0644;
    struct stat st;
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        mode = st.st_mode & 07777;
    QByteArray temp;
    Fd out;
    for (int attempt = 0; attempt < 16 && out.fd < 0; ++attempt) {
        temp =
            "." + name + ".tesk-" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        out.reset(::openat(dir, temp.constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.fd < 0 && errno != EEXIST)
            return false;
    }
    if (out.fd < 0)
        return false;
    const bool written =
        writeAll(out.fd, bytes) && ::fchmod(out.fd, mode) == 0 && ::fsync(out.fd) == 0;
    out.reset(-1);
    if (!written || ::renameat(dir, temp.constData(), dir, name.constData()) != 0) {
        ::unlinkat(dir, temp.constData(), 0);
        return false;
    }
    ::fsync(dir);
    return true;
}

}  // namespace

namespace confined {

bool readFileBelow(const QString& folder, const QString& relative, QByteArray* bytes, qint64 limit)
{
    QByteArray name;
    Fd dir(openParentBelow(folder, relative, &name));
    if (dir.fd < 0)
        return false;
    // Without blocking: a pipe in the file's place cannot hang the open.
    Fd in(::openat(dir.fd, name.constData(),
                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (in.fd < 0 || ::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > limit)
        return false;
    QByteArray data;
    data.resize(int(st.st_size) + 1);
    qint64 got = 0;
    for (;;) {
        if (got == data.size()) {
            if (got > limit)
                return false;  // it grew while it was read
            data.resize(int(qMin<qint64>(limit + 1, got * 2 + 4096)));
        }
        const ssize_t n = ::read(in.fd, data.data() + got, size_t(data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += n;
    }
    if (got > limit)
        return false;
    data.resize(int(got));
    *bytes = data;
    return true;
}

bool writeFileBelow(const QString& folder, const QString& relative, const QByteArray& bytes)
{
    QByteArray name;
    Fd dir(openParentBelow(folder, relative, &name));
    return dir.fd >= 0 && replaceIn(dir.fd, name, bytes);
}

bool writeFileAt(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (!isPlainName(name))
        return false;
    Fd dir(::open(QFile::encodeName(info.absolutePath()).constData(),
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.fd >= 0 && replaceIn(dir.fd, QFile::encodeName(name), bytes);
}

}  // namespace confined
