// Reading and writing below a folder without following links: what was
// checked by its path is what is touched, whatever was swapped in since.

#include "platform/confined_files.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

class TestConfinedFiles : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString root() const { return m_dir.filePath(QStringLiteral("root")); }
    QString outside() const { return m_dir.filePath(QStringLiteral("outside")); }

private slots:
    void init()
    {
        QDir(root()).removeRecursively();
        QDir(outside()).removeRecursively();
        QVERIFY(writeBytes(root() + QStringLiteral("/docs/a.xml"), "<a/>"));
        QVERIFY(writeBytes(outside() + QStringLiteral("/a.xml"), "outside"));
        QVERIFY(QFile::link(outside(), root() + QStringLiteral("/away")));
        QVERIFY(QFile::link(outside() + QStringLiteral("/a.xml"),
                            root() + QStringLiteral("/docs/link.xml")));
    }

    // Paths that a link, "..", or a non-file would lead elsewhere: nothing
    // is read, nothing outside is written.
    void refusedPaths_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("through a linked folder") << "away/a.xml";
        QTest::newRow("parent") << "docs/../../outside/a.xml";
        QTest::newRow("dot") << "docs/./a.xml";
        QTest::newRow("empty part") << "docs//a.xml";
        QTest::newRow("absolute") << "/docs/a.xml";
        QTest::newRow("a folder") << "docs";
        QTest::newRow("missing folder") << "nothing/a.xml";
    }
    void refusedPaths()
    {
        QFETCH(QString, relative);
        QByteArray bytes;
        QVERIFY(!confined::readFileBelow(root(), relative, &bytes, 1 << 20));
        confined::writeFileBelow(root(), relative, "written");
        QCOMPARE(readBytes(outside() + QStringLiteral("/a.xml")), QByteArray("outside"));
    }

    // A link at the name itself is not read through, and a write replaces
    // the link rather than the file it points at.
    void linkAtTheName()
    {
        QByteArray bytes;
        QVERIFY(!confined::readFileBelow(root(), QStringLiteral("docs/link.xml"), &bytes, 1 << 20));
        QVERIFY(confined::writeFileBelow(root(), QStringLiteral("docs/link.xml"), "new"));
        QCOMPARE(readBytes(outside() + QStringLiteral("/a.xml")), QByteArray("outside"));
        QVERIFY(!QFileInfo(root() + QStringLiteral("/docs/link.xml")).isSymLink());
        QCOMPARE(readBytes(root() + QStringLiteral("/docs/link.xml")), QByteArray("new"));
    }

    // The plain case: read, replaced whole with its mode kept, no stray
    // temporary file left; a file over the limit is not read.
    void readAndReplace()
    {
        QByteArray bytes;
        QVERIFY(confined::readFileBelow(root(), QStringLiteral("docs/a.xml"), &bytes, 1 << 20));
        QCOMPARE(bytes, QByteArray("<a/>"));
        QVERIFY(!confined::readFileBelow(root(), QStringLiteral("docs/a.xml"), &bytes, 3));
        QFile::setPermissions(root() + QStringLiteral("/docs/a.xml"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        QVERIFY(confined::writeFileBelow(root(), QStringLiteral("docs/a.xml"), "<b/>"));
        QCOMPARE(readBytes(root() + QStringLiteral("/docs/a.xml")), QByteArray("<b/>"));
        QCOMPARE(QFile::permissions(root() + QStringLiteral("/docs/a.xml"))
                     & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        QCOMPARE(QDir(root() + QStringLiteral("/docs"))
                     .entryList(QDir::Files | QDir::Hidden | QDir::System),
                 (QStringList{"a.xml", "link.xml"}));
        QVERIFY(confined::writeFileAt(root() + QStringLiteral("/away/b.pfd"), "chosen"));
        QCOMPARE(readBytes(outside() + QStringLiteral("/b.pfd")), QByteArray("chosen"));
    }
};

QTEST_GUILESS_MAIN(TestConfinedFiles)
#include "test_confined_files.moc"
