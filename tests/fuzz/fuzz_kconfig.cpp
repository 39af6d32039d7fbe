// KDE configuration files as the desktop settings read and edit them, on
// hostile content: the fuzzed bytes are the file; an entry is read, written
// and read back. A write either fails and leaves the bytes as they were, or
// succeeds and reads back the value it wrote.

#include "platform/linux/kconfig_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("kdeglobals"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    const QString group = QStringLiteral("KDE");
    const QString key = QStringLiteral("WheelScrollLines");
    readKConfigEntry(path, group, key);
    readKConfigEntry(path, QStringLiteral("Mouse][Sub"), key);
    const bool written = writeKConfigEntry(path, group, key, QStringLiteral("7"));
    if (written && readKConfigEntry(path, group, key) != QStringLiteral("7"))
        abort();
    if (!written) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll() != bytes)
            abort();
    }
    return 0;
}
