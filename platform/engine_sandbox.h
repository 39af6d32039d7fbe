#pragma once
// Whether the browser engine's renderers can run in their sandbox on this
// system. On Linux the engine puts its renderers into new user, PID and
// network namespaces and under a seccomp filter. That does not start as
// root, nor where the kernel does not let an ordinary user make user
// namespaces (a hardened kernel, many containers): there the engine must be
// told to do without, or no page is shown at all. Everywhere else the
// sandbox stays on.

#include <QByteArray>
#include <QString>

struct EngineSandboxSupport
{
    bool available = false;
    QString reason;  // why not, in words for the log; empty when available
};

// What the decision rests on, as the system answered.
struct EngineSandboxFacts
{
    bool turnedOffByUser = false;  // QTWEBENGINE_DISABLE_SANDBOX is set
    bool root = false;             // the effective user is root
    // The kernel switches' text, empty where the file is not there:
    // /proc/sys/kernel/unprivileged_userns_clone (Debian's) and
    // /proc/sys/user/max_user_namespaces.
    QByteArray unprivilegedUsernsClone;
    QByteArray maxUserNamespaces;
    // 0 when a child made the sandbox's namespaces, otherwise the error the
    // kernel gave (not asked, and 0, when an earlier fact decides).
    int namespaceError = 0;
};

// The decision, one rule after the other in the order of the fields.
EngineSandboxSupport decideEngineSandbox(const EngineSandboxFacts& facts);

// The facts of this process and system: the environment, who runs it, the
// kernel's switches, and a child process that makes the namespaces the
// sandbox makes (only when nothing before has decided).
EngineSandboxFacts engineSandboxFacts();

// decideEngineSandbox(engineSandboxFacts()).
EngineSandboxSupport engineSandboxSupport();
