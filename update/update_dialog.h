#pragma once
// The frameless window through which the user accepts an offered update,
// watches the downloads and restarts into a new client. Page 0 offers (the
// version and the notes the service named, as plain text), page 1 shows
// progress, or why the update failed with its details behind "Details";
// page 2 says the client is up to date. The texts are laid out to wrap, so
// none is cut off in a long language or a large font.

#include "update/ps_update_downloader.h"

#include <QDialog>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QThread;

class updateDlg : public QDialog
{
    Q_OBJECT
public:
    updateDlg();
    ~updateDlg() override;

    void setPackages(const QJsonObject& packageInfo, const QStringList& packageKinds);
    // What the offer says of itself (readUpdateOffer): shown on page 0;
    // either may be empty.
    void setOffer(const QString& version, const QString& notes);
    // The public key the packages must be signed with.
    void setPackageKey(const QByteArray& publicKey) { m_packageKey = publicKey; }
    void showPage(int index);
    QStackedWidget* pages() const { return m_pages; }

signals:
    void needupdate();
    // A page package was installed into "view/": the page shown should be
    // loaded again.
    void pagePackageInstalled();

public slots:
    void on_btn_closeSetuper_clicked();
    void on_uninstallButton_clicekd();
    void on_pb_ok_clicked();
    void on_finishPart(qint64 part, qint64 total);
    void on_downLoadFaild();
    // What a failed download's downloader said about why.
    void on_failureExplained(DownloadFailure why, QString details);
    // A package arrived but was not installed (wrong key, kind or version).
    void on_packageRefused(QString reason);
    void updateNow();
    void on_clientPackageDownLoadFinished(QString version);
    void on_htmlPackageDownLoadFinished(QString version);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Dragging anywhere outside the controls moves the frameless window.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void startDownload(const QString& kind, const QString& url);
    bool isDragArea(const QPoint& point) const;
    // Page 1 says what went wrong and what to do; `details` (the address,
    // the HTTP status, the error) behind the "Details" button.
    void showFailure(const QString& text, const QString& details);

    const int m_border = 10;
    QJsonObject packageInfo;
    QStringList packageKinds;
    QByteArray m_packageKey;
    QPointer<QThread> m_clientThread;
    PsUpdateDownloader* m_clientDownloader = nullptr;
    QPointer<QThread> m_htmlThread;
    PsUpdateDownloader* m_htmlDownloader = nullptr;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_text = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QLabel* m_install = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_progressText = nullptr;
    QPushButton* m_detailsButton = nullptr;
    QPlainTextEdit* m_details = nullptr;
    QPushButton* m_update = nullptr;
    bool m_failureKnown = false;
    DownloadFailure m_failure = DownloadFailure::Unreachable;
    QString m_failureDetails;
    bool m_dragging = false;
    QPoint m_dragOffset;
};
