#include "update/update_check.h"

#include "base/logging.h"
#include "base/ui_texts.h"
#include "base/user_folders.h"
#include "update/answer_freshness.h"
#include "update/http_request_worker.h"
#include "update/package/signed_answer.h"
#include "update/update_dialog.h"
#include "update/update_offer.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

// The name this part's log lines carry.
constexpr char kLogSource[] = "updatesystem";

namespace {

using Kind = UpdateCheckOutcome::Kind;

// The beginning of an answer that could not be read, as plain text for the
// details.
QString answerExcerpt(const QByteArray& answer)
{
    return plainOfferText(QJsonValue(QString::fromUtf8(answer.left(400))), 200, false);
}

// A time of the answer as the details show it.
QString utcTime(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}

}  // namespace

UpdateCheck::UpdateCheck(QObject* parent, const UpdateSource& source)
    : QObject(parent)
    , m_source(source)
{
    m_timeLimit = new QTimer(this);
    m_timeLimit->setSingleShot(true);
    connect(m_timeLimit, &QTimer::timeout, this, &UpdateCheck::timedOut);
}

UpdateCheck::~UpdateCheck()
{
    if (m_worker)
        m_worker->deleteLater();
    delete m_dialog;
}

void UpdateCheck::checkForUpdate(const QString& deviceId, const QString& firmwareVersion,
                                 const QString& clientVersion, bool isInteractive)
{
    interactive = isInteractive;
    if (!m_source.configured()) {
        // Nothing could be verified, so nothing is asked for or offered.
        LOG_WARNING_AS(
            kLogSource,
            QStringLiteral(
                "update check: updates are not configured in this build (no update key)"));
        return end({Kind::Off, {}, {}});
    }
    HttpRequestParams params(m_source.serviceBase + QStringLiteral("/api/system/upgrade"),
                             QStringLiteral("GET"));
    params.variables.insert(QStringLiteral("deviceid"), deviceId);
    params.variables.insert(QStringLiteral("test"), QStringLiteral("1"));
    params.variables.insert(QStringLiteral("fwversion"), firmwareVersion);
    params.variables.insert(QStringLiteral("version"), clientVersion);
    params.variables.insert(QStringLiteral("noencrypt"), QStringLiteral("1"));
    m_worker = new HttpRequestWorker(this);
    // The answer is a few hundred bytes of JSON.
    m_worker->maxResponseBytes = kMaxUpgradeAnswerBytes;
    connect(m_worker, SIGNAL(on_execution_finished(HttpRequestWorker*)), this,
            SLOT(handle_doCheckUpdate(HttpRequestWorker*)));
    // A server that answers a byte now and then keeps the worker's idle
    // timer alive: the whole answer has a limit of its own.
    m_timeLimit->start(m_timeLimitMs);
    m_worker->execute(&params);
    m_requestUrl = params.url;  // with its query
}

void UpdateCheck::end(const UpdateCheckOutcome& outcome)
{
    m_timeLimit->stop();
    if (m_ended)
        return;
    m_ended = true;
    if (outcome.kind != Kind::Latest && outcome.kind != Kind::Found)
        LOG_INFO_AS(kLogSource, QStringLiteral("update check: %1 %2")
                                    .arg(UpdateCheckOutcome::name(outcome.kind), outcome.details));
    emit checkEnded(outcome);
}

void UpdateCheck::timedOut()
{
    if (m_worker) {
        // Its answer, should it still come, is not waited for.
        m_worker->disconnect(this);
        m_worker->deleteLater();
        m_worker = nullptr;
    }
    end({Kind::Unreachable,
         {},
         uiText("updateDetailNoAnswer", "No whole answer within %1 s.").arg(m_timeLimitMs / 1000)
             + QLatin1Char('\n') + m_requestUrl});
}

void UpdateCheck::runDialog(updateDlg* dialog)
{
    delete m_dialog;
    m_dialog = dialog;
    // Centred over the main window, keeping its size.
    if (QWidget* window = m_anchor.data())
        dialog->move(window->x() + (window->width() - 1) / 2 - dialog->width() / 2,
                     window->y() + (window->height() - 1) / 2 - dialog->height() / 2);
    m_dialogRunning = true;
    QPointer<UpdateCheck> self(this);
    dialog->exec();
    if (self)
        m_dialogRunning = false;
}

void UpdateCheck::handle_doCheckUpdate(HttpRequestWorker* worker)
{
    if (worker->errorType != QNetworkReply::NoError) {
        LOG_INFO_AS(kLogSource, QStringLiteral("Error: ") + worker->errorString
                                    + QString::fromUtf8(worker->response));
        if (worker->answerTooLarge)
            return end(
                {Kind::Unreadable, {}, worker->errorString + QLatin1Char('\n') + m_requestUrl});
        // An error status: the service is there, and answered an error. A
        // line that broke after a good status is the network's fault.
        if (worker->httpStatus >= 400)
            return end({Kind::ServiceError,
                        {},
                        QStringLiteral("HTTP %1\n").arg(worker->httpStatus) + m_requestUrl});
        return end({Kind::Unreachable, {}, worker->errorString + QLatin1Char('\n') + m_requestUrl});
    }
    const OpenedAnswer opened = openSignedAnswer(worker->response, m_source.publicKey);
    switch (opened.status) {
    case SignedAnswerStatus::NotAnAnswer:
        LOG_INFO_AS(kLogSource, QString::fromUtf8(worker->response));
        return end({Kind::Unreadable, {}, notReadDetails(worker->response)});
    case SignedAnswerStatus::Unsigned:
        // Whoever sent it, the release key did not: nothing in it is taken.
        LOG_INFO_AS(kLogSource, QString::fromUtf8(worker->response));
        return end({Kind::Unsigned,
                    {},
                    uiText("updateDetailUnsigned", "The answer carries no signature.")
                        + QLatin1Char('\n') + m_requestUrl});
    case SignedAnswerStatus::BadSignature:
        LOG_INFO_AS(kLogSource, QString::fromUtf8(worker->response));
        return end({Kind::BadSignature,
                    {},
                    uiText("updateDetailBadSignature",
                           "The answer's signature was not made with tesk's release key.")
                        + QLatin1Char('\n') + m_requestUrl});
    case SignedAnswerStatus::Verified: break;
    }
    const QString result = QString::fromUtf8(opened.answer);
    const QJsonDocument doc = QJsonDocument::fromJson(opened.answer);
    const QJsonObject reply = doc.object();
    if (!doc.isObject() || !reply.value(QStringLiteral("code")).isDouble()) {
        LOG_INFO_AS(kLogSource, result);
        return end({Kind::Unreadable, {}, notReadDetails(opened.answer)});
    }
    if (!answerIsFresh(reply))
        return;
    answerRead(reply, result);
}

QString UpdateCheck::notReadDetails(const QByteArray& answer) const
{
    return uiText("updateDetailNotRead", "The answer is not what the update service sends: %1")
               .arg(answerExcerpt(answer))
           + QLatin1Char('\n') + m_requestUrl;
}

bool UpdateCheck::answerIsFresh(const QJsonObject& reply)
{
    AnswerTimes times;
    if (!readAnswerTimes(reply, &times)) {
        end({Kind::Unreadable,
             {},
             uiText("updateDetailNoTimes",
                    "The answer does not say when it was issued and until when it holds.")
                 + QLatin1Char('\n') + m_requestUrl});
        return false;
    }
    const QString record = answerRecordPath();
    const qint64 lastTaken = lastTakenIssue(record);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    switch (judgeAnswer(times, now, lastTaken)) {
    case AnswerFreshness::Expired:
        end({Kind::Expired,
             {},
             uiText("updateDetailExpired",
                    "The answer was issued at %1 and held until %2; this computer's clock says "
                    "%3.")
                     .arg(utcTime(times.issued), utcTime(times.expires), utcTime(now))
                 + QLatin1Char('\n') + m_requestUrl});
        return false;
    case AnswerFreshness::Older:
        end({Kind::Stale,
             {},
             uiText("updateDetailOlder",
                    "The answer was issued at %1, before the answer already taken, which was "
                    "issued at %2.")
                     .arg(utcTime(times.issued), utcTime(lastTaken))
                 + QLatin1Char('\n') + m_requestUrl});
        return false;
    case AnswerFreshness::Fresh: break;
    }
    // Taken: no answer issued before it is taken after it. Should the
    // record not be written, the answer still stands; only the next check
    // is less sure.
    if (!recordTakenIssue(record, times.issued))
        LOG_WARNING_AS(kLogSource,
                       record.isEmpty()
                           ? QStringLiteral("update check: the answer's issue time is not "
                                            "recorded: there is no state folder of this user's")
                           : QStringLiteral("update check: cannot record the answer's issue "
                                            "time in ")
                                 + record);
    return true;
}

void UpdateCheck::answerRead(const QJsonObject& reply, const QString& answerText)
{
    const int code = reply.value(QStringLiteral("code")).toInt();
    if (code == 1) {
        emit cantFindNewVersion();
        end({Kind::Latest, {}, {}});
        LOG_INFO_AS(kLogSource, answerText);
        return;
    }
    if (code != 0 || !reply.value(QStringLiteral("ret")).isObject()) {
        LOG_INFO_AS(kLogSource, answerText);
        return end({Kind::Unreadable, {}, notReadDetails(answerText.toUtf8())});
    }
    const QJsonObject ret = reply.value(QStringLiteral("ret")).toObject();
    emit FindNewVersion();
    // Only "type" "0" offers anything to the user.
    const bool offered = ret.value(QStringLiteral("type")).toString() == QLatin1String("0");
    // The package manager owns an installed copy's program: only page
    // packages are fetched there.
    const UpdateOffer offer = readUpdateOffer(ret, installedCopy());
    if (!offered || offer.kinds.isEmpty()) {
        end({offered && offer.programForPackageManager ? Kind::PackageManager : Kind::Latest,
             offer.version,
             {}});
        LOG_INFO_AS(kLogSource, answerText);
        return;
    }
    // The one who asked hears of it before the dialog's modal loop runs.
    end({Kind::Found, offer.version, {}});
    auto* dialog = new updateDlg;
    dialog->setPackageKey(m_source.publicKey);
    connect(dialog, SIGNAL(needupdate()), this, SLOT(on_needupdate()));
    connect(dialog, &updateDlg::pagePackageInstalled, this, &UpdateCheck::pagePackageInstalled);
    dialog->setPackages(ret, offer.kinds);
    dialog->setOffer(offer.version, offer.notes);
    runDialog(dialog);
    LOG_INFO_AS(kLogSource, answerText);  // once the dialog is done, as last step
}

void UpdateCheck::on_needupdate()
{
    emit closeApp();
}
