#include "update/update_dialog.h"

#include "base/program_paths.h"
#include "base/ui_texts.h"
#include "update/package/client_install.h"
#include "update/ps_update_downloader.h"
#include "update/update_cache.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QVBoxLayout>

namespace {

QFrame* page(QStackedWidget* pages, const char* name)
{
    auto* frame = new QFrame(pages);
    frame->setObjectName(QLatin1String(name));
    frame->setFixedSize(580, 310);
    frame->setContentsMargins(0, 0, 0, 0);
    pages->addWidget(frame);
    return frame;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->move(x, y);
    // Some of what the labels show comes from the service or the network:
    // it is text, never markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A label of a laid-out page: as wide as the page lets it be, as high as
// its text wrapped to that width needs.
QLabel* wrappingLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* l = label(parent, name, text, 0, 0);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return l;
}

// A read-only box of plain text that scrolls when the text is long.
QPlainTextEdit* textBox(QWidget* parent, const char* name, const QString& accessibleName)
{
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    box->setAccessibleName(accessibleName);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->hide();
    return box;
}

// What the user is told of a failed download, with what to do.
QString failureText(DownloadFailure why)
{
    switch (why) {
    case DownloadFailure::Unreachable:
        return uiText("updateFailUnreachable",
                      "The download stopped: the update server could not be reached. Check "
                      "your internet connection and try again later.");
    case DownloadFailure::TooSlow:
        return uiText("updateFailSlow",
                      "The download stopped: the connection is too slow. Check your internet "
                      "connection and try again later.");
    case DownloadFailure::TooLong:
        return uiText("updateFailTooLong",
                      "The download stopped: over this connection it could not finish within "
                      "%1 minutes. What has arrived is kept, so the next try goes on from "
                      "there: try again later, or on a faster connection.")
            .arg((DownloadLimits().maxDurationMs + 59999) / 60000);
    case DownloadFailure::PackageMissing:
        return uiText("updateFailMissing",
                      "The update package is missing on the server. This is not a problem "
                      "with your connection: try again later.");
    case DownloadFailure::ServerError:
        return uiText("updateFailServer",
                      "The update server answered with an error instead of the package. Try "
                      "again later.");
    case DownloadFailure::Refused:
        return uiText("updateFailRefused",
                      "The downloaded package did not pass its safety check and was refused. "
                      "Nothing was changed.");
    case DownloadFailure::CannotWrite:
        return uiText("updateFailWrite",
                      "The update could not be saved: the disk is full, or its folder cannot "
                      "be written. Free some space and try again.");
    }
    return QString();
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, int x, int y)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->move(x, y);
    return b;
}

}  // namespace

updateDlg::updateDlg()
    : QDialog(nullptr)
{
    setObjectName(QStringLiteral("updateDlg"));
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowIcon(QIcon(QStringLiteral(":/brivok/icon.png")));
    setFixedSize(600, 380);
    setContentsMargins(m_border, m_border, m_border, m_border);

    auto* close = button(this, "btn_closeSetuper", QString(), 562, 20);
    close->setFixedSize(18, 18);
    // Drawn as a mark only: a screen reader reads its name.
    close->setAccessibleName(uiText("updateClose", "Close"));
    close->setToolTip(close->accessibleName());
    connect(close, SIGNAL(clicked()), this, SLOT(on_btn_closeSetuper_clicked()));

    m_pages = new QStackedWidget(this);
    m_pages->move(10, 60);
    m_pages->setFixedSize(580, 310);
    m_pages->setContentsMargins(0, 0, 0, 0);

    // Page 0: the offer, its version and notes above the buttons.
    QFrame* first = page(m_pages, "pageFirst");
    auto* offerLayout = new QVBoxLayout(first);
    offerLayout->setContentsMargins(50, 10, 50, 130);
    m_text = wrappingLabel(first, "lb_text",
                           uiText("updateFoundAny", "A new version is available. Update now?"));
    m_notes = textBox(first, "te_notes", uiText("updateNotes", "What is new"));
    offerLayout->addStretch(1);
    offerLayout->addWidget(m_text);
    offerLayout->addWidget(m_notes, 4);
    offerLayout->addStretch(1);
    auto* cancel = button(first, "cancelButton", uiText("updateCancel", "Cancel"), 180, 190);
    connect(cancel, SIGNAL(clicked()), this, SLOT(on_btn_closeSetuper_clicked()));
    m_update = button(first, "uninstallButton", uiText("updateUpdate", "Update"), 300, 190);
    connect(m_update, SIGNAL(clicked()), this, SLOT(on_uninstallButton_clicekd()));

    // Page 1: progress, or what went wrong. The bar is too thin for its
    // own text: the share done is said below it, in a label that wraps.
    QFrame* third = page(m_pages, "pageThird");
    auto* progressLayout = new QVBoxLayout(third);
    progressLayout->setContentsMargins(20, 10, 20, 10);
    auto* logo = label(third, "lb_logo", QString(), 0, 0);
    m_install = wrappingLabel(third, "lb_install",
                              uiText("updateDownloadingNow", "Downloading the update…"));
    m_progress = new QProgressBar(third);
    m_progress->setObjectName(QStringLiteral("pb_install"));
    m_progress->setAccessibleName(uiText("updateProgress", "Download"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progressText = wrappingLabel(third, "lb_progress",
                                   uiText("updateProgressPercent", "%1% downloaded").arg(0));
    m_detailsButton = button(third, "pb_details", uiText("updateDetails", "Details"), 0, 0);
    m_detailsButton->setCheckable(true);
    m_detailsButton->hide();
    m_details = textBox(third, "te_details", uiText("updateDetails", "Details"));
    connect(m_detailsButton, &QPushButton::toggled, m_details, &QWidget::setVisible);
    // Open details take the logo's room.
    connect(m_detailsButton, &QPushButton::toggled, logo, &QWidget::setHidden);
    progressLayout->addStretch(1);
    progressLayout->addWidget(logo, 0, Qt::AlignHCenter);
    progressLayout->addWidget(m_install);
    progressLayout->addWidget(m_progress, 0, Qt::AlignHCenter);
    progressLayout->addWidget(m_progressText);
    progressLayout->addWidget(m_detailsButton, 0, Qt::AlignHCenter);
    progressLayout->addWidget(m_details, 4);
    progressLayout->addStretch(1);

    QFrame* info = page(m_pages, "pageInfo");
    QLabel* latest =
        label(info, "lb_info", uiText("updateLatest", "You have the latest version."), 60, 40);
    latest->setWordWrap(true);
    latest->setAlignment(Qt::AlignCenter);
    latest->setFixedSize(460, 140);
    auto* ok = button(info, "pb_ok", uiText("updateConfirm", "OK"), 240, 190);
    connect(ok, SIGNAL(clicked()), this, SLOT(on_pb_ok_clicked()));
}

updateDlg::~updateDlg()
{
    // Downloads go on after the dialog has closed; they end with it here.
    // The threads are waited for (briefly: a quit ends their event loops at
    // once, only an unpacking in progress holds them), so none outlives the
    // application object at exit.
    for (PsUpdateDownloader* d : {m_clientDownloader, m_htmlDownloader})
        if (d)
            d->deleteLater();
    for (QThread* t : {m_clientThread.data(), m_htmlThread.data()})
        if (t) {
            t->quit();
            t->wait(10000);
        }
}

void updateDlg::setPackages(const QJsonObject& info, const QStringList& kinds)
{
    packageInfo = info;
    packageKinds = kinds;
}

void updateDlg::setOffer(const QString& version, const QString& notes)
{
    m_text->setText(
        version.isEmpty()
            ? uiText("updateFoundAny", "A new version is available. Update now?")
            : uiText("updateFoundVersion", "Version %1 is available. Update now?").arg(version));
    m_notes->setPlainText(notes);
    m_notes->setVisible(!notes.isEmpty());
}

void updateDlg::showPage(int index)
{
    m_pages->setCurrentIndex(index);
}

void updateDlg::on_btn_closeSetuper_clicked()
{
    reject();
}

void updateDlg::on_pb_ok_clicked()
{
    reject();
}

void updateDlg::on_uninstallButton_clicekd()
{
    showPage(1);
    const QString client = packageInfo.value(QStringLiteral("clientPackage")).toString();
    const QString html = packageInfo.value(QStringLiteral("devicePackage")).toString();
    bool started = false;
    if (packageKinds.contains(QStringLiteral("client")) && !client.isEmpty()) {
        startDownload(QStringLiteral("client"), client);
        started = true;
    }
    if (packageKinds.contains(QStringLiteral("html")) && !html.isEmpty()) {
        startDownload(QStringLiteral("html"), html);
        started = true;
    }
    // "firmware" packages are offered by the service but not installed here.
    // Nothing to fetch must not look like a download that never ends.
    if (!started)
        showFailure(uiText("updateNothingToFetch",
                           "The update service named no package to download. Try again later."),
                    QString());
}

void updateDlg::startDownload(const QString& kind, const QString& url)
{
    auto* thread = new QThread;
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    auto* downloader = new PsUpdateDownloader(thread, url, kind, m_packageKey);
    connect(downloader, &PsUpdateDownloader::finishPart, this, &updateDlg::on_finishPart);
    if (kind == QLatin1String("client")) {
        m_clientThread = thread;
        m_clientDownloader = downloader;
        connect(downloader, &PsUpdateDownloader::unpressFinished, this,
                &updateDlg::on_clientPackageDownLoadFinished);
    } else {
        m_htmlThread = thread;
        m_htmlDownloader = downloader;
        connect(downloader, &PsUpdateDownloader::unpressFinished, this,
                &updateDlg::on_htmlPackageDownLoadFinished);
    }
    connect(downloader, &PsUpdateDownloader::failureExplained, this,
            &updateDlg::on_failureExplained);
    connect(downloader, &PsUpdateDownloader::downLoadFailed, this, &updateDlg::on_downLoadFaild);
    connect(downloader, &PsUpdateDownloader::packageRefused, this, &updateDlg::on_packageRefused);
    thread->start(QThread::InheritPriority);
}

void updateDlg::on_finishPart(qint64 part, qint64 total)
{
    if (total <= 0)
        return;
    const int percent = int(qBound<qint64>(0, part * 100 / total, 100));
    m_progress->setValue(percent);
    m_progressText->setText(uiText("updateProgressPercent", "%1% downloaded").arg(percent));
}

void updateDlg::on_downLoadFaild()
{
    // Without a word from the downloader, the network is the likely cause.
    showFailure(failureText(m_failureKnown ? m_failure : DownloadFailure::Unreachable),
                m_failureDetails);
    m_failureKnown = false;
    m_failureDetails.clear();
}

void updateDlg::on_failureExplained(DownloadFailure why, QString details)
{
    m_failureKnown = true;
    m_failure = why;
    m_failureDetails = details;
}

void updateDlg::on_packageRefused(QString reason)
{
    showFailure(failureText(DownloadFailure::Refused), reason);
}

void updateDlg::showFailure(const QString& text, const QString& details)
{
    showPage(1);
    m_install->setText(text);
    m_progress->hide();
    m_progressText->hide();
    m_details->setPlainText(details);
    m_detailsButton->setChecked(false);
    m_detailsButton->setVisible(!details.isEmpty());
}

void updateDlg::updateNow()
{
    emit needupdate();
}

void updateDlg::on_clientPackageDownLoadFinished(QString version)
{
    QString why, details;
    if (!prepareClientUpdate(&why, &details)) {
        showFailure(why.isEmpty() ? failureText(DownloadFailure::CannotWrite) : why, details);
        return;
    }
    m_text->setText(uiText("updateReadyRestart",
                           "The new version is ready. Restart tesk now to start using it?"));
    m_notes->hide();
    m_update->setText(uiText("updateRestartButton", "Restart now"));
    disconnect(m_update, nullptr, this, nullptr);
    connect(m_update, SIGNAL(clicked()), this, SLOT(updateNow()));
    showPage(0);
    g_updatePending = true;
    // The configuration gets the new version only once the Updater has
    // installed it; until then it is the ready client's.
    recordReadyClientVersion(programFolder(), version);
}

void updateDlg::on_htmlPackageDownLoadFinished(QString version)
{
    // The user sees the new page at once, not at the next start; the
    // pending profile documents live on the native side and are kept.
    if (!installHtmlPackage(version)) {
        // Not "complete": the dialog stays and says so.
        showFailure(uiText("updatePageNotWritten",
                           "The new screens of tesk could not be written: the disk is full, or "
                           "their folder cannot be written. Free some space and check for "
                           "updates again."),
                    QDir::toNativeSeparators(programPath(QStringLiteral("view/"))));
        return;
    }
    m_install->setText(uiText("updateComplete", "Update complete"));
    emit pagePackageInstalled();
    accept();
}

void updateDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), QPixmap(QStringLiteral(":/image/background")));
}

bool updateDlg::isDragArea(const QPoint& point) const
{
    QWidget* child = childAt(point);
    return !child || child == m_pages->currentWidget() || child == m_pages;
}

void updateDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && isDragArea(event->pos())) {
        m_dragging = true;
        m_dragOffset = event->globalPos() - frameGeometry().topLeft();
        return;
    }
    QDialog::mousePressEvent(event);
}

void updateDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPos() - m_dragOffset);
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void updateDlg::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}
