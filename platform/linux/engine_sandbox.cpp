#include "platform/engine_sandbox.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray kernelSwitch(const char* path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// The namespaces the engine's sandbox makes for its renderers, made by a
// child that ends at once. Returns 0, or the error the kernel gave.
int probeNamespaces()
{
    const pid_t child = ::fork();
    if (child < 0)
        return errno;
    if (child == 0) {
        // Only calls that are safe in a child of a process with threads.
        const int made = ::unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET);
        ::_exit(made == 0 ? 0 : (errno & 0xff));
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return errno;
    }
    if (!WIFEXITED(status))
        return EINTR;
    return WEXITSTATUS(status);
}

}  // namespace

EngineSandboxSupport decideEngineSandbox(const EngineSandboxFacts& facts)
{
    if (facts.turnedOffByUser)
        return {false, QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX is set")};
    if (facts.root)
        return {false, QStringLiteral("it runs as root, where the sandbox does not start")};
    if (facts.unprivilegedUsernsClone == "0")
        return {false, QStringLiteral("the kernel does not let an ordinary user make user "
                                      "namespaces (kernel.unprivileged_userns_clone is 0)")};
    if (facts.maxUserNamespaces == "0")
        return {false, QStringLiteral("the kernel allows no user namespaces "
                                      "(user.max_user_namespaces is 0)")};
    if (facts.namespaceError != 0)
        return {false, QStringLiteral("this system does not let an ordinary user make the "
                                      "namespaces the sandbox needs (%1)")
                           .arg(QString::fromLocal8Bit(std::strerror(facts.namespaceError)))};
    return {true, QString()};
}

EngineSandboxFacts engineSandboxFacts()
{
    EngineSandboxFacts facts;
    facts.turnedOffByUser = qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX");
    facts.root = ::geteuid() == 0;
    facts.unprivilegedUsernsClone = kernelSwitch("/proc/sys/kernel/unprivileged_userns_clone");
    facts.maxUserNamespaces = kernelSwitch("/proc/sys/user/max_user_namespaces");
    if (decideEngineSandbox(facts).available)
        facts.namespaceError = probeNamespaces();
    return facts;
}

EngineSandboxSupport engineSandboxSupport()
{
    return decideEngineSandbox(engineSandboxFacts());
}
