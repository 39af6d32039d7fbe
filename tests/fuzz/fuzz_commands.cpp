// Page commands through the real dispatcher, on a fake host (no window, no
// browser engine), on hostile input. The first byte picks the mode:
//   even: the rest is the request text as the page sends it (JSON parsed,
//         the command looked up, its members read);
//   odd:  the rest is "<xpath>\n<document>": the document is kept as a
//         profile and every XPath command runs on it with the expression.
// The system is replaced by fakes (mouse settings, keyboard hook,
// autostart); the commands that open a dialog, quit or hand a URL to the
// desktop are not run. Profile files live in a private program folder and
// are put back after each input.

#include "commands/command_registry.h"
#include "commands/pending_documents.h"
#include "platform/autostart.h"
#include "platform/platform.h"
#include "tests/fuzz/qt_json_leak.h"
#include "tests/support/fake_command_host.h"
#include "tests/support/played_keyboard_hook.h"
#include "tests/support/program_scope.h"
#include "tests/support/recording_mouse_settings.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <memory>

namespace {

class NoAutostart : public Autostart
{
public:
    bool setEnabled(bool, const QString&) override { return true; }
    bool isEnabled() const override { return false; }
};

const char kProfile[] = "<?xml version=\"1.0\"?>\n<profile>\n\t<mode index=\"0\" dpi=\"800\">\n"
                        "\t\t<key id=\"1\" code=\"0x01,%,%\" />\n\t</mode>\n</profile>\n";

// Made once and never destroyed.
struct Setting
{
    QApplication* app = nullptr;
    ProgramScope* program = nullptr;
    FakeCommandHost* host = nullptr;

    void restoreFiles()
    {
        QDir().mkpath(program->file(QStringLiteral("view/xml")));
        for (const char* name : {"view/xml/profile.xml", "view/xml/default.xml"}) {
            QFile f(program->file(QString::fromLatin1(name)));
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(kProfile);
        }
    }
};

Setting& setting()
{
    static Setting s;
    return s;
}

void run(CommandHost& host, const QString& funcname, const QVariantMap& params)
{
    auto callback = std::make_shared<QueryCallback>([](bool, int, const QString&) {}, true);
    dispatchCommand(host, funcname, params, callback);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // No window is shown: the commands need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Setting& s = setting();
    s.app = new QApplication(*argc, *argv);
    s.app->setQuitOnLastWindowClosed(false);
    platform::setMouseSettings(new RecordingMouseSettings);
    platform::setKeyboardHook(new PlayedKeyboardHook);
    platform::setAutostart(new NoAutostart);
    s.program = new ProgramScope();
    s.restoreFiles();
    s.host = new FakeCommandHost;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    Setting& s = setting();
    FakeCommandHost& host = *s.host;
    const QString rest = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), int(size - 1));
    if (data[0] & 1) {
        // The XPath up to the first line end, then the document's bytes as a
        // file holds them (any encoding, a byte-order mark, CR LF, broken
        // sequences), read from the disk by the first command.
        const QByteArray bytes(reinterpret_cast<const char*>(data + 1), int(size - 1));
        const int newline = bytes.indexOf('\n');
        const QString xpath = QString::fromUtf8(bytes.left(newline));
        {
            QFile document(s.program->file(QStringLiteral("view/xml/f.xml")));
            if (!document.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return 0;
            if (newline >= 0)
                document.write(bytes.mid(newline + 1));
        }
        host.docs.clear();
        const QString file = QStringLiteral("view/xml/f.xml");
        for (const char* command :
             {"queryProfile", "nodeCounterProfile", "queryHexByte", "modifyProfile",
              "modifyAddProfile", "modifyProfileEx", "modifyRemoveProfile"}) {
            run(host, QString::fromLatin1(command),
                {{QStringLiteral("filePath"), file},
                 {QStringLiteral("xpath"), xpath},
                 {QStringLiteral("args"), QStringLiteral("1,2")},
                 {QStringLiteral("attribute"), QStringLiteral("dpi;a")},
                 {QStringLiteral("attributeValue"), QStringLiteral("1600;x")},
                 {QStringLiteral("addNodeName"), QStringLiteral("key")},
                 {QStringLiteral("subTreeString"), QStringLiteral("<a/><b c=\"1\"/>")}});
        }
        run(host, QStringLiteral("modifyReplaceProfile"),
            {{QStringLiteral("srcFilePath"), file},
             {QStringLiteral("desFilePath"), QStringLiteral("view/xml/profile.xml")},
             {QStringLiteral("srcXpath"), xpath},
             {QStringLiteral("desXpath"), QStringLiteral("//mode")}});
    } else {
        // Commands that open a dialog, end the program or hand a URL to the
        // desktop are for a person, not for a fuzzer.
        const QJsonObject request = QJsonDocument::fromJson(rest.toUtf8()).object();
        const QString funcname = request.value(QStringLiteral("funcname")).toString();
        static const QStringList forPeople{"saveFileDialog", "openFileDialog", "openFileDialogExe",
                                           "closeApp", "openUrl"};
        if (forPeople.contains(funcname))
            return 0;
        dispatchRequest(host, rest,
                        std::make_shared<QueryCallback>([](bool, int, const QString&) {}, true));
    }
    host.docs.clear();
    s.restoreFiles();
    return 0;
}
