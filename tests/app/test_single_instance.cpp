// Only one copy runs: a second start asks the running copy to come forward
// and quits. Tested on the wire format and with real copies of the program
// started from a private program folder on the test's X server.

#include "app/cefapplication.h"
#include "app/instance_messages.h"
#include "tests/support/client_process.h"
#include "tests/support/x11_windows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

namespace {

const QString kShown = QStringLiteral("mainwindow show!");

QString socketPath(const ProgramFolder& folder)
{
    return folder.runtimePath() + QStringLiteral("/tesk-3c5e0b7d");
}

// Starts a copy and waits until it runs as the single instance.
bool startRunningCopy(ClientProcess& client, const ProgramFolder& folder,
                      const QStringList& args = {}, int shownBefore = 0)
{
    client.start(args);
    return waitUntil([&] { return logLineCount(folder, kShown) > shownBefore; })
           && waitUntil([&] { return findProcessWindow(client.pid()).exists; });
}

QByteArray readFor(QLocalSocket& socket, int ms)
{
    QByteArray got;
    waitUntil(
        [&] {
            got += socket.readAll();
            return false;
        },
        ms);
    return got + socket.readAll();
}

}  // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void commandScan_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QByteArray>("rest");
        QTest::newRow("one") << QByteArray("CMD:show;") << QStringList{"show"} << QByteArray();
        QTest::newRow("two in one read")
            << QByteArray("CMD:show;CMD:show;") << QStringList{"show", "show"} << QByteArray();
        QTest::newRow("unfinished waits whole")
            << QByteArray("CMD:sh") << QStringList() << QByteArray("CMD:sh");
        QTest::newRow("finished and unfinished")
            << QByteArray("CMD:show;CMD:sh") << QStringList{"show"} << QByteArray("CMD:sh");
        QTest::newRow("no prefix: no command")
            << QByteArray("show;cmd:show;") << QStringList() << QByteArray();
        QTest::newRow("other command")
            << QByteArray("CMD:ping;") << QStringList{"ping"} << QByteArray();
        QTest::newRow("empty message") << QByteArray(";;CMD:;") << QStringList{""} << QByteArray();
    }
    void commandScan()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(QStringList, commands);
        QFETCH(QByteArray, rest);
        const InstanceCommandScan scan = scanInstanceCommands(buffer);
        QCOMPARE(scan.commands, commands);
        QCOMPARE(scan.rest, rest);
    }

    void replyParse_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<quint64>("pid");
        QTest::newRow("answer") << "RES:5120;" << true << quint64(5120);
        QTest::newRow("split, first half") << "RES:51" << false << quint64(0);
        QTest::newRow("two answers read as 0") << "RES:5120;RES:5120;" << true << quint64(0);
        QTest::newRow("trailing bytes read as 0") << "RES:5120;x" << true << quint64(0);
        QTest::newRow("not digits") << "RES:abc;" << false << quint64(0);
    }
    void replyParse()
    {
        QFETCH(QString, reply);
        QFETCH(bool, complete);
        QFETCH(quint64, pid);
        quint64 got = 99;
        QCOMPARE(parseInstanceReply(reply, &got), complete);
        if (complete)
            QCOMPARE(got, pid);
        QCOMPARE(instanceReply(5120), QByteArray("RES:5120;"));
    }

    // A copy started at log-on stays hidden; a second start brings its window
    // up and quits without making a window of its own.
    void secondStartHandsOver()
    {
        ProgramFolder folder;
        QVERIFY(folder.isValid());
        ClientProcess first(folder);
        QVERIFY(startRunningCopy(first, folder, {QStringLiteral("-autostart")}));
        QTest::qWait(300);
        QVERIFY(!findProcessWindow(first.pid()).viewable);

        ClientProcess second(folder);
        second.start();
        QVERIFY(second.waitForExit(15000));
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process().exitCode(), 0);

        QVERIFY(waitUntil([&] { return findProcessWindow(first.pid()).viewable; }));
        QCOMPARE(findProcessWindow(first.pid()).title, QStringLiteral("tesk"));
        QCOMPARE(first.process().state(), QProcess::Running);
        QCOMPARE(logLineCount(folder, kShown), 1);
        // The line names its part as the log's readers know it.
        QCOMPARE(logLineCount(folder, QStringLiteral(":INFO:cefapplication(")), 1);
    }

    // Only the exact argument "-autostart" starts hidden.
    void autostartArgument_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("shown");
        QTest::newRow("exact") << "-autostart" << false;
        QTest::newRow("other case") << "-Autostart" << true;
        QTest::newRow("longer") << "-autostart2" << true;
    }
    void autostartArgument()
    {
        QFETCH(QString, argument);
        QFETCH(bool, shown);
        ProgramFolder folder;
        ClientProcess client(folder);
        QVERIFY(startRunningCopy(client, folder, {argument}));
        if (shown)
            QVERIFY(waitUntil([&] { return findProcessWindow(client.pid()).viewable; }));
        QTest::qWait(300);
        QCOMPARE(findProcessWindow(client.pid()).viewable, shown);
    }

    // The running copy's side of the wire, with a raw client.
    void rawClientMessages()
    {
        ProgramFolder folder;
        ClientProcess running(folder);
        QVERIFY(startRunningCopy(running, folder));
        const QByteArray answer = "RES:" + QByteArray::number(running.pid()) + ';';

        QLocalSocket socket;
        socket.connectToServer(socketPath(folder));
        QVERIFY(socket.waitForConnected(5000));

        socket.write("CMD:show;CMD:show;");
        QCOMPARE(readFor(socket, 500), answer + answer);

        socket.write("CMD:sh");
        QCOMPARE(readFor(socket, 400), QByteArray());
        socket.write("ow;");
        QCOMPARE(readFor(socket, 500), answer);

        socket.write("show;");
        QCOMPARE(readFor(socket, 400), QByteArray());
        socket.write("CMD:ping;");
        QCOMPARE(readFor(socket, 500), answer);

        // A client that goes away is dropped; the server goes on answering.
        socket.disconnectFromServer();
        QLocalSocket again;
        again.connectToServer(socketPath(folder));
        QVERIFY(again.waitForConnected(5000));
        again.write("CMD:show;");
        QCOMPARE(readFor(again, 500), answer);
    }

    // A copy that died leaves its socket file; the next start still runs.
    void staleSocketAfterCrash()
    {
        ProgramFolder folder;
        {
            ClientProcess crashed(folder);
            QVERIFY(startRunningCopy(crashed, folder));
            crashed.kill();
        }
        QVERIFY(QFile::exists(socketPath(folder)));

        ClientProcess next(folder);
        QVERIFY(startRunningCopy(next, folder, {}, 1));
        QVERIFY(waitUntil([&] { return findProcessWindow(next.pid()).viewable; }));
        QCOMPARE(next.process().state(), QProcess::Running);

        // And it is the single instance now: a further start hands over.
        ClientProcess third(folder);
        third.start();
        QVERIFY(third.waitForExit(15000));
        QCOMPARE(logLineCount(folder, kShown), 2);
    }

    // The channel is the user's own: in the runtime folder, user-only.
    void channelIsPerUser()
    {
        ProgramFolder folder;
        ClientProcess first(folder);
        QVERIFY(startRunningCopy(first, folder));
        const QFileInfo socket(socketPath(folder));
        QVERIFY(socket.exists());
        QCOMPARE(int(socket.permissions()
                     & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                        | QFile::WriteOther | QFile::ExeOther)),
                 0);
    }

    // Without a runtime folder of its own (none set, one another user made
    // first, or one of this user's that everyone may enter), the channel
    // goes to a folder only this user owns, below the user's cache folder,
    // and the log says so; a second start still finds the first. The
    // session's folder is used as it is or not at all: a shared one keeps
    // its modes (locking it would lock every other user out).
    void channelWithoutTheSessionsFolder_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::newRow("XDG_RUNTIME_DIR not set") << "unset";
        QTest::newRow("XDG_RUNTIME_DIR owned by another user") << "foreign";
        QTest::newRow("XDG_RUNTIME_DIR of this user's, open to everyone") << "shared";
    }
    void channelWithoutTheSessionsFolder()
    {
        QFETCH(QString, runtime);
        ProgramFolder folder;
        QProcessEnvironment env = folder.environment();
        const QString given = folder.tempPath() + QStringLiteral("/given");
        const QFile::Permissions open = QFile::Permissions(0x7777);  // rwx for all
        if (runtime == QLatin1String("unset")) {
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        } else {
            QVERIFY(QDir().mkpath(given));
            QVERIFY(QFile::setPermissions(given, open));
            if (runtime == QLatin1String("foreign")
                && ::chown(QFile::encodeName(given).constData(), 65534, 65534) != 0)
                QSKIP("cannot give a folder to another user here (not root)");
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), given);
        }
        const QString cache = env.value(QStringLiteral("XDG_CACHE_HOME"));
        const QString channel = cache + QStringLiteral("/tesk/run/tesk-3c5e0b7d");
        ClientProcess first(folder), second(folder);
        first.process().setProcessEnvironment(env);
        second.process().setProcessEnvironment(env);
        first.start();
        QVERIFY(waitUntil([&] { return QFileInfo::exists(channel); }, 30000));
        QCOMPARE(QFileInfo(cache + QStringLiteral("/tesk/run")).permissions()
                     & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                        | QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());
        QVERIFY(waitUntil([&] { return logLineCount(folder, kShown) == 1; }));
        QCOMPARE(logLineCount(folder, QStringLiteral("the program's sockets are in")), 1);
        second.start();
        QVERIFY(second.waitForExit(15000));
        QCOMPARE(second.process().exitCode(), 0);
        QCOMPARE(first.process().state(), QProcess::Running);
        if (runtime != QLatin1String("unset")) {
            QCOMPARE(QFileInfo(given).permissions(), open);
            QVERIFY(!QFileInfo::exists(given + QStringLiteral("/tesk-3c5e0b7d")));
        }
    }

    // With no home, no cache folder and no runtime folder (a bare "env -i"
    // start), no per-user file goes to a shared folder: single-instance is
    // off and the log says so (each start runs), the engine keeps nothing
    // on disk, and the portable copy's log is beside it, not in the folder
    // it was started from.
    void withoutAnyFolderOfTheUsersItRunsAlone()
    {
        ProgramFolder folder;
        QProcessEnvironment env = folder.environment();
        for (const char* name : {"HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME"})
            env.remove(QString::fromLatin1(name));
        const QString startedFrom = folder.tempPath() + QStringLiteral("/started-from");
        QVERIFY(QDir().mkpath(startedFrom));
        const QStringList tempBefore =
            QDir(folder.tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        ClientProcess first(folder), second(folder);
        for (ClientProcess* client : {&first, &second}) {
            client->process().setProcessEnvironment(env);
            client->process().setWorkingDirectory(startedFrom);
        }
        QVERIFY(startRunningCopy(first, folder));
        QCOMPARE(logLineCount(folder, QStringLiteral("single-instance is off")), 1);
        QCOMPARE(logLineCount(folder, QStringLiteral("the browser engine keeps nothing on disk")),
                 1);
        QVERIFY(startRunningCopy(second, folder, {}, 1));
        QCOMPARE(first.process().state(), QProcess::Running);
        QCOMPARE(QDir(startedFrom).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
        // The shared temporary folder got nothing of the program's. (Qt
        // itself makes its runtime folder there when XDG_RUNTIME_DIR is
        // unset, "runtime-<user>", mode 0700, and refuses one another user
        // made: that one is Qt's, not the program's.)
        QStringList temp =
            QDir(folder.tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        temp.removeAll(QStringLiteral("runtime-")
                       + QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name));
        QCOMPARE(temp, tempBefore);
        QCOMPARE(QDir(folder.runtimePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // A start that cannot make its channel ends at once and says why,
    // instead of staying as an invisible process.
    void startWithoutAChannelEndsAtOnce_data()
    {
        QTest::addColumn<bool>("longPath");
        QTest::newRow("runtime folder path too long for a socket") << true;
        QTest::newRow("a folder where the socket should be") << false;
    }
    void startWithoutAChannelEndsAtOnce()
    {
        QFETCH(bool, longPath);
        ProgramFolder folder;
        QProcessEnvironment env = folder.environment();
        if (longPath) {
            const QString deep =
                folder.runtimePath() + QLatin1Char('/') + QString(100, QLatin1Char('r'));
            QVERIFY(QDir().mkpath(deep));
            QFile::setPermissions(deep, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), deep);
        } else {
            QVERIFY(QDir().mkpath(socketPath(folder)));
        }
        ClientProcess client(folder);
        client.process().setProcessEnvironment(env);
        client.process().setProcessChannelMode(QProcess::SeparateChannels);
        QElapsedTimer clock;
        clock.start();
        client.start();
        QVERIFY(client.waitForExit(15000));
        QVERIFY(clock.elapsed() < 15000);
        QCOMPARE(client.process().exitCode(), 1);
        const QByteArray said = client.process().readAllStandardError();
        QVERIFY2(said.contains("tesk: cannot start: the single-instance channel"),
                 said.constData());
        QCOMPARE(logLineCount(folder, QStringLiteral("cannot start: the single-instance channel")),
                 1);
    }

    // Two copies started at the same moment: one runs, the other hands over
    // to it (neither deletes the other's channel).
    void twoStartedTogether()
    {
        ProgramFolder folder;
        ClientProcess a(folder), b(folder);
        a.start();
        b.start();
        const bool oneEnded = waitUntil(
            [&] {
                return (a.process().state() == QProcess::NotRunning)
                       != (b.process().state() == QProcess::NotRunning);
            },
            30000);
        QVERIFY2(oneEnded, qPrintable(QStringLiteral("running: %1 %2")
                                          .arg(a.process().state() == QProcess::Running)
                                          .arg(b.process().state() == QProcess::Running)));
        QTest::qWait(2000);  // and it stays so
        ClientProcess& ended = a.process().state() == QProcess::NotRunning ? a : b;
        ClientProcess& running = &ended == &a ? b : a;
        QCOMPARE(running.process().state(), QProcess::Running);
        QCOMPARE(ended.process().exitCode(), 0);
        QVERIFY(waitUntil([&] { return logLineCount(folder, kShown) == 1; }));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
