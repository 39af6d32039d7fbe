// The file dialog the main window shows for the page's commands
// (commands/window/file_dialog.h), as a user meets it on the X server:
// its title, filters and starting folder are the ones asked; a name typed
// without the suffix gets it before the dialog asks about replacing a
// file, so the path answered is the one approved; a cancel answers
// nothing.

#include "base/qt_translations.h"
#include "commands/window/file_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Runs `act` on each modal window that comes up while the dialog runs.
// After ten seconds it closes whatever is still open: a dialog that does
// not answer as expected fails its test rather than hold the run.
class ModalWatcher
{
public:
    explicit ModalWatcher(std::function<void(QWidget*)> act)
        : m_act(std::move(act))
    {
        m_poll.setInterval(30);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (m_started.hasExpired(10000)) {
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                return;
            }
            if (!modal || modal == m_last)
                return;
            m_last = modal;
            m_act(modal);
        });
        m_started.start();
        m_poll.start();
    }

private:
    std::function<void(QWidget*)> m_act;
    QTimer m_poll;
    QElapsedTimer m_started;
    QPointer<QWidget> m_last;
};

void typeAndAccept(QFileDialog* dialog, const QString& name)
{
    if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        edit->setText(name);
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
}

}  // namespace

class TestFileDialog : public QObject
{
    Q_OBJECT
    QTemporaryDir m_folder;
    QWidget m_window;

    FileChoice exportChoice() const
    {
        FileChoice choice;
        choice.purpose = FileChoice::Purpose::Save;
        choice.title = QStringLiteral("Export mode");
        choice.filters = QStringList{QStringLiteral("Mode files (*.pfd)")};
        choice.folder = m_folder.path();
        choice.defaultSuffix = QStringLiteral("pfd");
        return choice;
    }

private slots:
    void initTestCase() { QVERIFY(m_folder.isValid()); }

    void theDialogIsTheOneAsked()
    {
        QString title, folder, filters;
        bool save = false;
        ModalWatcher watcher([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog)
                return;
            title = dialog->windowTitle();
            folder = dialog->directory().absolutePath();
            filters = dialog->nameFilters().join(QLatin1Char(';'));
            save = dialog->acceptMode() == QFileDialog::AcceptSave;
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        });
        QCOMPARE(showFileDialog(&m_window, exportChoice()), QString());  // cancelled
        QCOMPARE(title, QStringLiteral("Export mode"));
        QCOMPARE(folder, m_folder.path());
        QCOMPARE(filters, QStringLiteral("Mode files (*.pfd)"));
        QVERIFY(save);
    }

    // "mode2" is answered as "mode2.pfd"; when that file exists the dialog
    // asks about it by that name first: No keeps the dialog open (here then
    // cancelled: nothing answered), Yes answers it.
    void theSuffixIsAddedBeforeTheOverwriteQuestion()
    {
        const QString expected = m_folder.filePath(QStringLiteral("mode2.pfd"));
        {
            ModalWatcher watcher([](QWidget* modal) {
                if (auto* dialog = qobject_cast<QFileDialog*>(modal))
                    typeAndAccept(dialog, QStringLiteral("mode2"));
            });
            QCOMPARE(showFileDialog(&m_window, exportChoice()), expected);
        }
        QFile existing(expected);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        for (const bool replace : {false, true}) {
            QString question;
            QPointer<QFileDialog> fileDialog;
            ModalWatcher watcher([&](QWidget* modal) {
                if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                    if (!fileDialog)  // typed once; after a No it waits
                        typeAndAccept(dialog, QStringLiteral("mode2"));
                    fileDialog = dialog;
                    return;
                }
                auto* box = qobject_cast<QMessageBox*>(modal);
                if (!box)
                    return;
                question = box->text();
                box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
                if (!replace && fileDialog)  // the file dialog is still open
                    QMetaObject::invokeMethod(fileDialog, "reject", Qt::QueuedConnection);
            });
            QCOMPARE(showFileDialog(&m_window, exportChoice()), replace ? expected : QString());
            QVERIFY2(question.contains(QStringLiteral("mode2.pfd")), qPrintable(question));
        }
        // A name that has the suffix keeps it as it is.
        ModalWatcher watcher([](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal))
                typeAndAccept(dialog, QStringLiteral("other.pfd"));
        });
        QCOMPARE(showFileDialog(&m_window, exportChoice()),
                 m_folder.filePath(QStringLiteral("other.pfd")));
    }

    // An open dialog answers an existing file only.
    void openAnswersAnExistingFile()
    {
        const QString file = m_folder.filePath(QStringLiteral("mode2.pfd"));
        QFile existing(file);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        FileChoice choice = exportChoice();
        choice.purpose = FileChoice::Purpose::Open;
        choice.title = QStringLiteral("Import mode");
        choice.defaultSuffix.clear();
        ModalWatcher watcher([](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal))
                typeAndAccept(dialog, QStringLiteral("mode2.pfd"));
        });
        QCOMPARE(showFileDialog(&m_window, choice), file);
    }

    // Qt's own words in the dialog (its buttons, its labels) follow the
    // program's language, from the system's catalogues for Qt; back in
    // English when the language is.
    void qtsOwnWordsFollowTheLanguage()
    {
        const struct
        {
            const char* language;
            const char* cancel;
        } cases[] = {{"de", "Abbrechen"},
                     {"fr", "Annuler"},
                     {"ja", "キャンセル"},
                     {"zh-TW", "取消"},
                     {"en", "Cancel"}};
        for (const auto& c : cases) {
            followQtTranslations(QString::fromLatin1(c.language));
            QStringList buttons;
            ModalWatcher watcher([&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                if (!dialog)
                    return;
                for (QPushButton* b : dialog->findChildren<QPushButton*>())
                    buttons << b->text().remove(QLatin1Char('&'));
                QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
            });
            showFileDialog(&m_window, exportChoice());
            QVERIFY2(buttons.contains(QString::fromUtf8(c.cancel)),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.language),
                                                             buttons.join(QLatin1Char('|')))));
        }
    }
};

QTEST_MAIN(TestFileDialog)
#include "test_file_dialog.moc"
