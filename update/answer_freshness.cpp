#include "update/answer_freshness.h"

#include "base/text_file.h"
#include "base/user_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonValue>
#include <QSaveFile>

#include <cmath>

namespace {

// A whole number of seconds that a JSON number holds exactly (and that
// later arithmetic cannot overflow).
bool wholeSeconds(const QJsonValue& value, qint64* seconds)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    constexpr double kLargest = 1e15;  // far beyond any date of ours, exact in a double
    if (!std::isfinite(number) || number < 0 || number > kLargest || std::floor(number) != number)
        return false;
    *seconds = qint64(number);
    return true;
}

}  // namespace

bool readAnswerTimes(const QJsonObject& answer, AnswerTimes* times)
{
    AnswerTimes read;
    if (!wholeSeconds(answer.value(QStringLiteral("issued")), &read.issued)
        || !wholeSeconds(answer.value(QStringLiteral("expires")), &read.expires)
        || read.expires <= read.issued)
        return false;
    *times = read;
    return true;
}

AnswerFreshness judgeAnswer(const AnswerTimes& times, qint64 now, qint64 lastTaken)
{
    if (now >= times.expires)
        return AnswerFreshness::Expired;
    // The same answer again (the service may hand out one for a while) is
    // not older than itself.
    if (times.issued < lastTaken)
        return AnswerFreshness::Older;
    return AnswerFreshness::Fresh;
}

QString answerRecordPath()
{
    const QString state = userStateFolder();
    return state.isEmpty() ? QString() : state + QStringLiteral("/update-answer-issued");
}

qint64 lastTakenIssue(const QString& path)
{
    QByteArray text;
    if (!readRegularFile(path, &text, 64))
        return 0;
    bool number = false;
    const qint64 issued = text.trimmed().toLongLong(&number);
    return number && issued > 0 ? issued : 0;
}

bool recordTakenIssue(const QString& path, qint64 issued)
{
    if (path.isEmpty())
        return false;  // no state folder of this user's
    if (issued <= lastTakenIssue(path))
        return true;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    const QByteArray text = QByteArray::number(issued) + '\n';
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}
