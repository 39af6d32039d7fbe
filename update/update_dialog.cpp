#include "update/update_dialog.h"

#include "base/program_paths.h"
#include "base/ui_texts.h"
#include "update/package/client_install.h"
#include "update/ps_update_downloader.h"
#include "update/update_cache.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>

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
    return l;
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

    QFrame* first = page(m_pages, "pageFirst");
    m_text = label(first, "lb_text", uiText("updateFound", "Found the new version,update now?"),
                   110, 70);
    auto* cancel = button(first, "cancelButton", uiText("updateCancel", "cancel"), 180, 190);
    connect(cancel, SIGNAL(clicked()), this, SLOT(on_btn_closeSetuper_clicked()));
    m_update = button(first, "uninstallButton", uiText("updateUpdate", "Update"), 300, 190);
    connect(m_update, SIGNAL(clicked()), this, SLOT(on_uninstallButton_clicekd()));

    QFrame* third = page(m_pages, "pageThird");
    label(third, "lb_logo", QString(), 156, 50);
    m_install = label(third, "lb_install",
                      uiText("updateDownloading", "Downloading package resources。。。"), 10, 195);
    m_install->setFixedWidth(580);
    m_install->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_install->setWordWrap(true);  // a failure says why, at some length
    m_progress = new QProgressBar(third);
    m_progress->setObjectName(QStringLiteral("pb_install"));
    m_progress->setAccessibleName(uiText("updateProgress", "Download"));
    m_progress->move(47, 240);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);

    QFrame* info = page(m_pages, "pageInfo");
    label(info, "lb_info", uiText("updateLatest", "The current version is the latest version"), 110,
          70);
    auto* ok = button(info, "pb_ok", uiText("updateConfirm", "confirm"), 240, 190);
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
    m_progress->setTextVisible(true);
    const QString client = packageInfo.value(QStringLiteral("clientPackage")).toString();
    const QString html = packageInfo.value(QStringLiteral("devicePackage")).toString();
    if (packageKinds.contains(QStringLiteral("client")) && !client.isEmpty())
        startDownload(QStringLiteral("client"), client);
    if (packageKinds.contains(QStringLiteral("html")) && !html.isEmpty())
        startDownload(QStringLiteral("html"), html);
    // "firmware" packages are offered by the service but not installed here.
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
    if (total == 0)
        return;
    m_progress->setValue(int(part * 100 / total));
}

void updateDlg::on_downLoadFaild()
{
    QString text = uiText("updateDownloadFailed", "Download failed, please check the network");
    if (!m_failureReason.isEmpty())
        text += QStringLiteral("\n(") + m_failureReason + QLatin1Char(')');
    m_failureReason.clear();
    m_install->setText(text);
}

void updateDlg::on_failureExplained(QString reason)
{
    m_failureReason = reason;
}

void updateDlg::on_packageRefused(QString reason)
{
    m_install->setText(uiText("updateRefused", "The update was refused: %1").arg(reason));
}

void updateDlg::updateNow()
{
    emit needupdate();
}

void updateDlg::on_clientPackageDownLoadFinished(QString version)
{
    QString why;
    if (!prepareClientUpdate(&why)) {
        if (!why.isEmpty())
            m_install->setText(why);
        return;
    }
    m_text->setText(uiText("updateRestartNow", "The download is complete,Restart now?"));
    m_update->setText(uiText("updateRestartButton", "Restart Now"));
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
    m_install->setText(uiText("updateComplete", "Update Complete"));
    // The user sees the new page at once, not at the next start; the
    // pending profile documents live on the native side and are kept.
    if (installHtmlPackage(version))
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
