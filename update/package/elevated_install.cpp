#include "update/package/elevated_install.h"

#include "base/client_conf.h"
#include "base/program_paths.h"
#include "update/package/package_folder.h"
#include "update/package/update_package.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// POSIX here: who owns a file and who may write it are the file system's
// facts, looked at without following a link (lstat); the user's package is
// opened without following a link and without blocking, then looked at
// through the descriptor that was opened.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Copies what `in` holds, up to the package size limit, into `target`
// (made new). False when it is larger or cannot be copied.
bool copyBounded(int in, const QString& target, QString* error)
{
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = QStringLiteral("cannot make %1: %2").arg(target, out.errorString());
        return false;
    }
    QByteArray piece(1 << 20, Qt::Uninitialized);
    qint64 copied = 0;
    for (;;) {
        const ssize_t got = ::read(in, piece.data(), size_t(piece.size()));
        if (got < 0) {
            *error = QStringLiteral("cannot read the package");
            return false;
        }
        if (got == 0)
            break;
        copied += got;
        // The user's file may grow while it is copied: the copy stops at
        // the limit all the same.
        if (copied > kMaxPackageFileSize) {
            *error = QStringLiteral("the package is larger than %1 bytes").arg(kMaxPackageFileSize);
            return false;
        }
        if (out.write(piece.constData(), got) != got) {
            *error = QStringLiteral("cannot write %1: %2").arg(target, out.errorString());
            return false;
        }
    }
    return out.flush();
}

}  // namespace

QString unprotectedReason(const QString& path, uint owner)
{
    if (!path.startsWith(QLatin1Char('/')))
        return QStringLiteral("%1 is not an absolute path").arg(path);
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString reached;  // empty: the root folder
    for (int i = -1; i < parts.size(); ++i) {
        if (i >= 0) {
            if (parts.at(i) == QLatin1String(".") || parts.at(i) == QLatin1String(".."))
                return QStringLiteral("%1 is not a plain path").arg(path);
            reached += QLatin1Char('/') + parts.at(i);
        }
        const QString at = reached.isEmpty() ? QStringLiteral("/") : reached;
        struct stat st;
        if (::lstat(QFile::encodeName(at).constData(), &st) != 0)
            return QStringLiteral("%1 cannot be looked at").arg(at);
        if (S_ISLNK(st.st_mode))
            return QStringLiteral("%1 is a symbolic link").arg(at);
        if (st.st_uid != 0 && st.st_uid != owner)
            return QStringLiteral("%1 belongs to user %2").arg(at).arg(st.st_uid);
        const bool last = i == parts.size() - 1;
        const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        const bool stickyFolder = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
        if (othersWrite && (last || !stickyFolder))
            return QStringLiteral("%1 can be changed by others").arg(at);
    }
    return QString();
}

QString configuredClientVersion(const QString& programFolder)
{
    return readClientConf(configurationFileIn(programFolder), HostIdentity())
        .values.value(QStringLiteral("version"));
}

bool stageElevatedPackage(const QString& userPackage, const ClientInstall& install,
                          const QByteArray& publicKey, uint owner, QString* version, QString* error)
{
    error->clear();
    const QString cache = install.cacheFolder();
    deleteFolderSilently(install.readyFolder());
    if (!QDir().mkpath(cache)) {
        *error = QStringLiteral("cannot make %1").arg(cache);
        return false;
    }
    const QString unsafe = unprotectedReason(cache, owner);
    if (!unsafe.isEmpty()) {
        *error = unsafe;
        return false;
    }
    const int in = ::open(QFile::encodeName(userPackage).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (in < 0) {
        *error =
            errno == ELOOP
                ? QStringLiteral("%1 is a symbolic link, which is not followed").arg(userPackage)
                : QStringLiteral("%1 cannot be opened: %2")
                      .arg(userPackage, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st;
    const bool plainFile = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode);
    // Made with mkdtemp: a new folder that only its maker can enter.
    QTemporaryDir staging(cache + QStringLiteral("/elevated-XXXXXX"));
    const QString copy = staging.path() + QStringLiteral("/package");
    const bool copied = plainFile && staging.isValid() && copyBounded(in, copy, error);
    ::close(in);
    if (!plainFile)
        *error = QStringLiteral("%1 is not a plain file").arg(userPackage);
    else if (!staging.isValid())
        *error = QStringLiteral("cannot make a folder in %1").arg(cache);
    if (!copied)
        return false;

    // From here on only the copy counts: the user's file may change, the
    // copy cannot.
    const PackageExpectation expected{QStringLiteral("client"),
                                      configuredClientVersion(install.programFolder), publicKey};
    if (!unpackPackageFile(copy, staging.path(), expected, version, error)) {
        if (error->isEmpty())
            *error = QStringLiteral("the package is damaged");
        return false;
    }
    if (!QDir().rename(staging.path() + QStringLiteral("/ready"), install.readyFolder())) {
        *error = QStringLiteral("cannot move the checked package to %1").arg(install.readyFolder());
        return false;
    }
    return true;
}
