// Baseline for the page benchmarks: the bare start of a Qt WebEngine window
// showing a blank local page (which marks itself ready, as the real page
// does once it shows the mouse).
//
// usage: bench_bare_webengine FOLDER   (FOLDER/blank.html is written and shown)

#include <QApplication>
#include <QFile>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString page = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/blank.html");
    QFile f(page);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    f.write("<!DOCTYPE html><html><body><script>document.body.dataset.ready = "
            "'true';</script></body></html>");
    f.close();
    QWebEngineView view;
    view.resize(1100, 700);
    view.load(QUrl::fromLocalFile(page));
    view.show();
    return app.exec();
}
