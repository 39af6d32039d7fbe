// Desktop entry files as the program list reads them, on hostile content:
// the fuzzed bytes are one entry in an applications/ folder, read from the
// file, parsed, its Exec split and the program looked up on the search
// path. Whatever is listed names an application and an absolute path.

#include "platform/linux/desktop_entry.h"
#include "platform/linux/xdg_applications.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    static const QString applications = folder.filePath(QStringLiteral("applications"));
    static const bool made = QDir().mkpath(applications);
    if (!made)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    {
        QFile file(applications + QStringLiteral("/entry.desktop"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    // The parts on their own, the Exec value as the whole text too.
    if (const auto entry =
            parseDesktopEntry(bytes, {QStringLiteral("de_DE"), QStringLiteral("de")}))
        execProgram(entry->exec);
    execProgram(QString::fromUtf8(bytes));
    desktopEntryLanguages(QString::fromUtf8(bytes.left(64)));

    const XdgApplications reader({applications},
                                 {QStringLiteral("/usr/bin"), QStringLiteral("bin")},
                                 {QStringLiteral("de")});
    for (const InstalledProgram& program : reader.installedPrograms()) {
        if (program.name.isEmpty() || !QDir::isAbsolutePath(program.path))
            abort();
    }
    return 0;
}
