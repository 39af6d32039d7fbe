#include "app/base/text_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool readRegularFile(const QString& path, QByteArray* bytes, qint64 limit)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > limit)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The file may grow between the look and the read.
    *bytes = file.read(limit + 1);
    return bytes->size() <= limit && file.error() == QFile::NoError;
}

bool writeTextFile(const QString& path, const QString& text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace("\r\n", "\n");
    bytes.replace("\n", "\r\n");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
