#include "update/update_check.h"

#include "base/logging.h"
#include "base/user_folders.h"
#include "update/http_request_worker.h"
#include "update/update_dialog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStackedWidget>

// The name this part's log lines carry.
constexpr char kLogSource[] = "updatesystem";

UpdateCheck::UpdateCheck(QObject* parent, const UpdateSource& source)
    : QObject(parent)
    , m_source(source)
{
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
        return;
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
    m_worker->execute(&params);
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
    QString result;
    if (worker->errorType != QNetworkReply::NoError) {
        result =
            QStringLiteral("Error: ") + worker->errorString + QString::fromUtf8(worker->response);
    } else {
        result = QString::fromUtf8(worker->response);
        const QJsonDocument doc = QJsonDocument::fromJson(worker->response);
        const QJsonObject reply = doc.object();
        if (doc.isObject() && reply.contains(QStringLiteral("code"))) {
            const int code = reply.value(QStringLiteral("code")).toInt();  // a string reads as 0
            if (code == 0 && reply.contains(QStringLiteral("ret"))) {
                const QJsonObject ret = reply.value(QStringLiteral("ret")).toObject();
                emit FindNewVersion();
                const QString type = ret.value(QStringLiteral("type")).toString();
                QStringList kinds = ret.value(QStringLiteral("deployment"))
                                        .toString()
                                        .split(QLatin1Char(','), Qt::SkipEmptyParts);
                // The package manager owns an installed copy's binaries:
                // only page packages are offered there.
                if (installedCopy())
                    kinds.removeAll(QStringLiteral("client"));
                if (!kinds.isEmpty() && type == QLatin1String("0")) {
                    auto* dialog = new updateDlg;
                    dialog->setPackageKey(m_source.publicKey);
                    connect(dialog, SIGNAL(needupdate()), this, SLOT(on_needupdate()));
                    connect(dialog, &updateDlg::pagePackageInstalled, this,
                            &UpdateCheck::pagePackageInstalled);
                    dialog->setPackages(ret, kinds);
                    runDialog(dialog);
                    LOG_INFO_AS(kLogSource, result);  // once the dialog is done, as last step
                    return;
                }
            } else if (code == 1 && interactive) {
                auto* dialog = new updateDlg;
                dialog->showPage(2);
                runDialog(dialog);
                LOG_INFO_AS(kLogSource, result);
                return;
            }
        }
    }
    LOG_INFO_AS(kLogSource, result);
}

void UpdateCheck::on_needupdate()
{
    emit closeApp();
}
