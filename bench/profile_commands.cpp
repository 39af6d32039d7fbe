// Latency of "queryProfile" and "modifyProfile" through the dispatcher on
// generated profiles of about 10 KB, 100 KB and 1 MB, at the first access
// (read and parse) and later (the kept tree), with a path that searches the
// whole document and one that walks down with a predicate, against one
// pugixml parse + serialise of the same document.
//
// usage: bench_profile_commands    (needs an X display: the main window is real)

#include "commands/window/tesk.h"
#include "tests/support/browser_scope.h"
#include "tests/support/program_scope.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

struct StringWriter : pugi::xml_writer
{
    std::string out;
    void write(const void* d, size_t n) override { out.append(static_cast<const char*>(d), n); }
};

QByteArray makeProfile(int bytes)
{
    QByteArray xml = "<profile>\n";
    for (int i = 0; xml.size() < bytes; ++i)
        xml += "\t<mode index=\"" + QByteArray::number(i)
               + "\" dpi=\"800\" rate=\"1000\" colour=\"#00aaff\">"
                 "<key id=\"1\" code=\"0x01,0x02,%,%\"/><key id=\"2\" code=\"0x03\"/></mode>\n";
    return xml + "</profile>\n";
}

// The median time of `work`; `prepare` runs before each, untimed.
double medianMicros(int runs, const std::function<void()>& work,
                    const std::function<void()>& prepare = {})
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        t.push_back(timer.nsecsElapsed() / 1000.0);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ProgramScope program;
    QDir().mkpath(program.file(QStringLiteral("view/xml")));
    BrowserScope browser;
    tesk window;

    auto call = [&](const QJsonObject& o) {
        auto cb = std::make_shared<QueryCallback>([](bool, int, const QString&) {});
        window.dispatchCommand(o.value("funcname").toString(), o.toVariantMap(), cb);
    };

    std::printf("times in microseconds (median); x = ratio to one parse + serialise\n");
    std::printf("%-8s %-26s %9s %9s %9s %9s %9s %7s %7s %7s %7s\n", "size", "xpath", "floor",
                "query1st", "query", "modify1st", "modify", "q1st/x", "q/x", "m1st/x", "m/x");
    for (int size : {10 * 1024, 100 * 1024, 1024 * 1024}) {
        const QByteArray xml = makeProfile(size);
        const QString name = QStringLiteral("view/xml/p%1.xml").arg(size);
        QFile f(program.file(name));
        f.open(QIODevice::WriteOnly);
        f.write(xml);
        f.close();
        const int runs = size > 500000 ? 15 : 60;
        const QByteArray utf8 = QString::fromUtf8(xml).toUtf8();
        const double floor = medianMicros(runs, [&] {
            pugi::xml_document doc;
            doc.load_buffer(utf8.constData(), size_t(utf8.size()));
            StringWriter w;
            doc.save(w, "\t");
        });
        for (const char* xpath : {"//mode[@index='5']", "/profile/mode[@index=\"7\"]"}) {
            const QJsonObject query{
                {"funcname", "queryProfile"}, {"filePath", name}, {"xpath", xpath}};
            const QJsonObject modify{{"funcname", "modifyProfile"},
                                     {"filePath", name},
                                     {"xpath", xpath},
                                     {"attribute", "dpi"},
                                     {"attributeValue", "1600"}};
            // The first access reads and parses the file: the kept documents
            // are dropped before each run.
            const auto forget = [&] { window.documents().clear(); };
            const double q1 = medianMicros(
                runs, [&] { call(query); }, forget);
            const double m1 = medianMicros(
                runs, [&] { call(modify); }, forget);
            call(query);
            const double q = medianMicros(runs, [&] { call(query); });
            const double m = medianMicros(runs, [&] { call(modify); });
            window.documents().clear();
            std::printf("%-8d %-26s %9.0f %9.0f %9.0f %9.0f %9.0f %7.2f %7.2f %7.2f %7.2f\n", size,
                        xpath, floor, q1, q, m1, m, q1 / floor, q / floor, m1 / floor, m / floor);
        }
    }
    return 0;
}
