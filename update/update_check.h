#pragma once
// One check with the web service for newer packages: quietly at start-up,
// interactively on the page's "checkUpdate". Every check ends in one
// outcome (checkEnded), whatever the network or the service do: an answer,
// an error, or nothing at all within the time limit. Only an answer signed
// with the release key, not expired and not older than the last one taken,
// is acted on (update/package/signed_answer.h, update/answer_freshness.h).
// An offer of newer packages then opens the update dialog modally.

#include "update/update_check_outcome.h"
#include "update/update_source.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class HttpRequestWorker;
class QJsonObject;
class QTimer;
class updateDlg;

// The largest upgrade answer the check reads.
constexpr qint64 kMaxUpgradeAnswerBytes = 16 * 1024;
// The longest a check waits for the whole answer, however slowly it comes.
constexpr int kUpdateCheckTimeLimitMs = 60000;

class UpdateCheck : public QObject
{
    Q_OBJECT
public:
    UpdateCheck(QObject* parent, const UpdateSource& source);
    ~UpdateCheck() override;

    void checkForUpdate(const QString& deviceId, const QString& firmwareVersion,
                        const QString& clientVersion, bool interactive);
    // True while this check's dialog runs its modal loop.
    bool dialogRunning() const { return m_dialogRunning; }
    updateDlg* dialog() const { return m_dialog; }
    // The window the dialog is centred over (none: where it opens).
    void setAnchor(QWidget* window) { m_anchor = window; }
    // Before checkForUpdate: how long the whole answer may take.
    void setTimeLimit(int ms) { m_timeLimitMs = ms; }
    bool ended() const { return m_ended; }

signals:
    void cantFindNewVersion();
    void FindNewVersion();
    void closeApp();
    // Relayed from the dialog: a new page was installed.
    void pagePackageInstalled();
    // The check knows what it came to; emitted once, before a dialog it
    // opens runs.
    void checkEnded(const UpdateCheckOutcome& outcome);

public slots:
    void handle_doCheckUpdate(HttpRequestWorker* worker);
    void on_needupdate();

private:
    // The outcome of the service's parsed answer; opens the dialog for an
    // offer.
    void answerRead(const QJsonObject& reply, const QString& answerText);
    // True when the signed answer holds still and is not older than the
    // last one taken (which it then becomes); otherwise the check ends
    // saying why.
    bool answerIsFresh(const QJsonObject& reply);
    // The details of an answer that could not be read.
    QString notReadDetails(const QByteArray& answer) const;
    void end(const UpdateCheckOutcome& outcome);
    void timedOut();
    void runDialog(updateDlg* dialog);

    const UpdateSource m_source;
    HttpRequestWorker* m_worker = nullptr;
    updateDlg* m_dialog = nullptr;
    QPointer<QWidget> m_anchor;
    QTimer* m_timeLimit = nullptr;
    QString m_requestUrl;
    int m_timeLimitMs = kUpdateCheckTimeLimitMs;
    bool interactive = false;
    bool m_dialogRunning = false;
    bool m_ended = false;
};
