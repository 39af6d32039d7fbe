// Whether the browser engine's renderers run in their sandbox: on wherever
// the system lets it start, off (with the reason in words) only as root,
// where the kernel lets no ordinary user make user namespaces, or where the
// user turned it off.

#include "platform/engine_sandbox.h"

#include <QProcess>
#include <QtTest>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The answer of engineSandboxSupport() in a child that runs as `uid`
// without QTWEBENGINE_DISABLE_SANDBOX: "1" when available, otherwise "0"
// and the reason.
QByteArray supportAsUser(uid_t uid, gid_t gid)
{
    int out[2];
    if (::pipe(out) != 0)
        return QByteArray();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        ::unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0
            || ::setresuid(uid, uid, uid) != 0)
            ::_exit(2);
        const EngineSandboxSupport support = engineSandboxSupport();
        const QByteArray answer = (support.available ? "1" : "0") + support.reason.toUtf8();
        const bool written = ::write(out[1], answer.constData(), answer.size()) == answer.size();
        ::_exit(written ? 0 : 3);
    }
    ::close(out[1]);
    QByteArray answer;
    char chunk[512];
    ssize_t got;
    while ((got = ::read(out[0], chunk, sizeof chunk)) > 0)
        answer.append(chunk, int(got));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? answer : QByteArray();
}

}  // namespace

class TestEngineSandbox : public QObject
{
    Q_OBJECT

private slots:
    // Each fact that rules the sandbox out, in the order they are asked;
    // a kernel without a switch (the file is not there) says nothing.
    void decision_data()
    {
        QTest::addColumn<bool>("turnedOff");
        QTest::addColumn<bool>("root");
        QTest::addColumn<QByteArray>("usernsClone");
        QTest::addColumn<QByteArray>("maxNamespaces");
        QTest::addColumn<int>("namespaceError");
        QTest::addColumn<QString>("reason");  // empty: the sandbox is on
        QTest::newRow("an ordinary user on Debian 12")
            << false << false << QByteArray("1") << QByteArray("96362") << 0 << "";
        QTest::newRow("a kernel without Debian's switch")
            << false << false << QByteArray() << QByteArray("96362") << 0 << "";
        QTest::newRow("the user turned it off")
            << true << false << QByteArray("1") << QByteArray("96362") << 0
            << "QTWEBENGINE_DISABLE_SANDBOX is set";
        QTest::newRow("root") << false << true << QByteArray("1") << QByteArray("96362") << 0
                              << "runs as root";
        QTest::newRow("Debian's switch off")
            << false << false << QByteArray("0") << QByteArray("96362") << 0
            << "kernel.unprivileged_userns_clone is 0";
        QTest::newRow("no user namespaces at all")
            << false << false << QByteArray("1") << QByteArray("0") << 0
            << "user.max_user_namespaces is 0";
        QTest::newRow("a container that refuses them")
            << false << false << QByteArray() << QByteArray("96362") << int(EPERM)
            << "namespaces the sandbox needs (Operation not permitted)";
    }
    void decision()
    {
        QFETCH(bool, turnedOff);
        QFETCH(bool, root);
        QFETCH(QByteArray, usernsClone);
        QFETCH(QByteArray, maxNamespaces);
        QFETCH(int, namespaceError);
        QFETCH(QString, reason);
        EngineSandboxFacts facts;
        facts.turnedOffByUser = turnedOff;
        facts.root = root;
        facts.unprivilegedUsernsClone = usernsClone;
        facts.maxUserNamespaces = maxNamespaces;
        facts.namespaceError = namespaceError;
        const EngineSandboxSupport support = decideEngineSandbox(facts);
        QCOMPARE(support.available, reason.isEmpty());
        if (reason.isEmpty())
            QCOMPARE(support.reason, QString());
        else
            QVERIFY2(support.reason.contains(reason), qPrintable(support.reason));
    }

    // This system, asked for real: the process itself (root here: off,
    // and why), and an ordinary user, for whom the answer is the one
    // util-linux's unshare gets making the same namespaces as that user.
    void thisSystem()
    {
        const QByteArray saved = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        const EngineSandboxSupport own = engineSandboxSupport();
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        const EngineSandboxSupport turnedOff = engineSandboxSupport();
        if (saved.isNull())
            qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        else
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", saved);
        QVERIFY(!turnedOff.available);
        if (::geteuid() == 0) {
            QVERIFY(!own.available);
            QVERIFY2(own.reason.contains(QStringLiteral("root")), qPrintable(own.reason));
        }

        if (::geteuid() != 0)
            QSKIP("only root can run a child as another user here");
        const QByteArray asNobody = supportAsUser(65534, 65534);
        QVERIFY(!asNobody.isEmpty());
        QProcess unshare;
        unshare.start(QStringLiteral("setpriv"),
                      {"--reuid=65534", "--regid=65534", "--clear-groups", "unshare", "--user",
                       "--pid", "--net", "--fork", "true"});
        if (!unshare.waitForStarted())
            QSKIP("setpriv (util-linux) is not there to compare with");
        QVERIFY(unshare.waitForFinished(20000));
        const bool unshareMade =
            unshare.exitStatus() == QProcess::NormalExit && unshare.exitCode() == 0;
        QVERIFY2(asNobody.startsWith(unshareMade ? "1" : "0"), asNobody.constData());
        if (!unshareMade)
            QVERIFY(asNobody.size() > 1);  // with its reason
    }
};

QTEST_GUILESS_MAIN(TestEngineSandbox)
#include "test_engine_sandbox.moc"
