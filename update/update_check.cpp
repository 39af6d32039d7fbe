#include "update/update_check.h"

#include "base/logging.h"
#include "base/ui_texts.h"
#include "base/user_folders.h"
#include "update/http_request_worker.h"
#include "update/update_dialog.h"
#include "update/update_offer.h"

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
    const QString result = QString::fromUtf8(worker->response);
    const QJsonDocument doc = QJsonDocument::fromJson(worker->response);
    const QJsonObject reply = doc.object();
    if (!doc.isObject() || !reply.value(QStringLiteral("code")).isDouble()) {
        LOG_INFO_AS(kLogSource, result);
        return end({Kind::Unreadable,
                    {},
                    uiText("updateDetailNotRead", "The answer is not what the update service "
                                                  "sends: %1")
                            .arg(answerExcerpt(worker->response))
                        + QLatin1Char('\n') + m_requestUrl});
    }
    answerRead(reply, result);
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
        return end(
            {Kind::Unreadable,
             {},
             uiText("updateDetailNotRead", "The answer is not what the update service sends: %1")
                     .arg(answerExcerpt(answerText.toUtf8()))
                 + QLatin1Char('\n') + m_requestUrl});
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
