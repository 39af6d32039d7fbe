#pragma once
// One check with the web service for newer packages: quietly at start-up,
// interactively on the page's "checkUpdate" (which also says when nothing
// newer exists). A newer package opens the update dialog modally.

#include "update/update_source.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class HttpRequestWorker;
class updateDlg;

// The largest upgrade answer the check reads.
constexpr qint64 kMaxUpgradeAnswerBytes = 16 * 1024;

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

signals:
    void cantFindNewVersion();
    void FindNewVersion();
    void closeApp();
    // Relayed from the dialog: a new page was installed.
    void pagePackageInstalled();

public slots:
    void handle_doCheckUpdate(HttpRequestWorker* worker);
    void on_needupdate();

private:
    void runDialog(updateDlg* dialog);

    const UpdateSource m_source;
    HttpRequestWorker* m_worker = nullptr;
    updateDlg* m_dialog = nullptr;
    QPointer<QWidget> m_anchor;
    bool interactive = false;
    bool m_dialogRunning = false;
};
