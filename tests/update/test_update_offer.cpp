// The offer in the update service's answer: which packages are fetched,
// and the version and notes shown to the user, read as untrusted text.

#include "update/update_offer.h"

#include <QJsonObject>
#include <QtTest>

class TestUpdateOffer : public QObject
{
    Q_OBJECT

private slots:
    void plainText_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("maxChars");
        QTest::addColumn<bool>("multiline");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QJsonValue(QStringLiteral(" 2.1 ")) << 40 << false << "2.1";
        QTest::newRow("not a text") << QJsonValue(21) << 40 << false << "";
        QTest::newRow("an object") << QJsonValue(QJsonObject{{"a", "b"}}) << 40 << false << "";
        // Markup stays as written: it is shown as text.
        QTest::newRow("markup") << QJsonValue(QStringLiteral("<b>2.1</b>")) << 40 << false
                                << "<b>2.1</b>";
        QTest::newRow("control characters")
            << QJsonValue(QStringLiteral("2.\u00011\u001b[31m\u007f\u0085")) << 40 << false
            << "2.1[31m";
        // Text that would read backwards, or as another version.
        QTest::newRow("direction overrides")
            << QJsonValue(QStringLiteral("1.0\u202e1.2\u2066\u2069\u200f")) << 40 << false
            << "1.01.2";
        QTest::newRow("line breaks on one line")
            << QJsonValue(QStringLiteral("a\r\nb\nc\td")) << 40 << false << "a b c d";
        QTest::newRow("line breaks kept, at most one empty line")
            << QJsonValue(QStringLiteral("a\r\n\r\n\r\n\r\nb\u2028c\n")) << 40 << true
            << "a\n\nb\nc";
        QTest::newRow("cut with an ellipsis")
            << QJsonValue(QStringLiteral("abcdefghij")) << 5 << false << "abcd\u2026";
        // A character outside the basic plane is never split in half.
        QTest::newRow("cut before a surrogate pair")
            << QJsonValue(QStringLiteral("abc\U0001F600def")) << 5 << false << "abc\u2026";
    }
    void plainText()
    {
        QFETCH(QJsonValue, value);
        QFETCH(int, maxChars);
        QFETCH(bool, multiline);
        QFETCH(QString, shown);
        const QString text = plainOfferText(value, maxChars, multiline);
        QCOMPARE(text, shown);
        QVERIFY(text.size() <= maxChars);
    }

    void offer_data()
    {
        QTest::addColumn<QJsonObject>("ret");
        QTest::addColumn<bool>("installedCopy");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<bool>("forPackageManager");
        const QJsonObject both{{"deployment", "client,html,firmware"},
                               {"clientPackage", "http://h/c.upd"},
                               {"devicePackage", "http://h/h.upd"},
                               {"firmwarePackage", "http://h/f.upd"}};
        QTest::newRow("both") << both << false << QStringList{"client", "html"} << false;
        QTest::newRow("installed copy: the page only")
            << both << true << QStringList{"html"} << true;
        QJsonObject clientOnly = both;
        clientOnly["deployment"] = "client";
        QTest::newRow("installed copy: the program only")
            << clientOnly << true << QStringList{} << true;
        QJsonObject noAddress = both;
        noAddress["devicePackage"] = "";
        noAddress["clientPackage"] = QJsonValue();
        QTest::newRow("no addresses") << noAddress << false << QStringList{} << false;
        QJsonObject caseMatters = both;
        caseMatters["deployment"] = "Client,HTML";
        QTest::newRow("kinds are exact") << caseMatters << false << QStringList{} << false;
    }
    void offer()
    {
        QFETCH(QJsonObject, ret);
        QFETCH(bool, installedCopy);
        QFETCH(QStringList, kinds);
        QFETCH(bool, forPackageManager);
        const UpdateOffer offer = readUpdateOffer(ret, installedCopy);
        QCOMPARE(offer.kinds, kinds);
        QCOMPARE(offer.programForPackageManager, forPackageManager);
    }

    // A version too long to be one is not shown at all: cut short it would
    // name another version. Notes are cut to their limit.
    void versionAndNotesAreBounded()
    {
        const QString longVersion(kMaxOfferVersionChars + 1, QLatin1Char('1'));
        QJsonObject ret{{"version", longVersion}, {"notes", QString(100000, QLatin1Char('n'))}};
        UpdateOffer offer = readUpdateOffer(ret, false);
        QCOMPARE(offer.version, QString());
        QCOMPARE(offer.notes.size(), kMaxOfferNotesChars);
        QVERIFY(offer.notes.endsWith(QChar(0x2026)));
        ret["version"] = QString(kMaxOfferVersionChars, QLatin1Char('1'));
        QCOMPARE(readUpdateOffer(ret, false).version.size(), kMaxOfferVersionChars);
    }
};

QTEST_GUILESS_MAIN(TestUpdateOffer)
#include "test_update_offer.moc"
