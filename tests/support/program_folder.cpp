#include "tests/support/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

QString stagedProgramFolder()
{
    return QString::fromLocal8Bit(qgetenv("TESK_STAGE_DIR"));
}

bool copyFolder(const QString& from, const QString& to)
{
    QDir source(from);
    if (!source.exists() || !QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        const QString target = to + QLatin1Char('/') + source.relativeFilePath(entry);
        const QFileInfo info(entry);
        if (info.isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else {
            QDir().mkpath(QFileInfo(target).path());
            if (!QFile::copy(entry, target))
                return false;
            QFile::setPermissions(target, info.permissions() | QFile::WriteOwner);
        }
    }
    return true;
}

namespace {

// What a run of the staged client (scripts/run.sh runs it there) leaves in
// its folder: a test's copy starts without it, as a fresh folder would.
bool removeRunLeftovers(const QString& folder)
{
    for (const char* name : {"web.log", "libhx.state"})
        QFile::remove(folder + QLatin1Char('/') + QLatin1String(name));
    QDir(folder + QStringLiteral("/tupdates")).removeRecursively();
    for (const QString& dump : QDir(folder).entryList({QStringLiteral("*.dmp")}, QDir::Files))
        QFile::remove(folder + QLatin1Char('/') + dump);
    return true;
}

}  // namespace

ProgramFolder::ProgramFolder()
{
    m_valid = m_root.isValid() && copyFolder(stagedProgramFolder(), path())
              && removeRunLeftovers(path()) && QDir().mkpath(tempPath())
              && QDir().mkpath(runtimePath())
              && QFile::setPermissions(runtimePath(),
                                       QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QProcessEnvironment ProgramFolder::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tempPath());
    // The single-instance channel is per user, in the runtime folder: each
    // copy gets its own, as if each were another user.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimePath());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("HOME"), m_root.path() + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_root.path() + QStringLiteral("/cache"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    return env;
}

int relocateIntoProgramFolder(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ProgramFolder folder;
    const QString copy = folder.file(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    if (!folder.isValid() || !QFile::copy(QCoreApplication::applicationFilePath(), copy)) {
        qCritical("cannot make a private program folder");
        return 1;
    }
    QFile::setPermissions(copy, QFile::permissions(QCoreApplication::applicationFilePath()));
    QProcess test;
    QProcessEnvironment env = folder.environment();
    env.insert(QStringLiteral("TESK_TEST_RELOCATED"), QStringLiteral("1"));
    test.setProcessEnvironment(env);
    test.setWorkingDirectory(folder.path());
    test.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    test.start(copy, arguments);
    if (!test.waitForStarted(10000) || !test.waitForFinished(-1))
        return 1;
    return test.exitStatus() == QProcess::NormalExit ? test.exitCode() : 1;
}
