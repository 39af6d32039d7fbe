#include "platform/linux/xdg_autostart.h"

#include "platform/linux/xdg_user_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Empty without a configuration folder of this user's: no entry is read or
// written, and turning autostart on fails.
QString autostartFile(const char* name)
{
    const QString config = xdgUserFolder("XDG_CONFIG_HOME", ".config");
    return config.isEmpty() ? QString()
                            : config + QStringLiteral("/autostart/") + QLatin1String(name);
}

}  // namespace

QString XdgAutostart::entryPath()
{
    return autostartFile("org.tesk.Tesk.desktop");
}

QString XdgAutostart::oldEntryPath()
{
    return autostartFile("brivok.desktop");
}

void XdgAutostart::moveOldEntry(const QString& programPath)
{
    // The old entry is ours only if it starts the program with "-autostart":
    // another program's file of that name is left alone. The new entry is
    // written for this copy before the old one goes.
    QFile old(oldEntryPath());
    if (!old.exists() || old.size() > 64 * 1024 || !old.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = old.readAll();
    old.close();
    if (!text.contains("-autostart") || !text.contains("[Desktop Entry]"))
        return;
    if (QFileInfo::exists(entryPath()) || setEnabled(true, programPath))
        QFile::remove(oldEntryPath());
}

QString XdgAutostart::entryText(const QString& programPath)
{
    // Exec quotes the path so that spaces survive; a quote, backslash,
    // backtick or dollar inside it is escaped as the entry format requires.
    QString quoted;
    for (const QChar c : programPath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('\\'))
            quoted += QStringLiteral("\\\\\\");
        quoted += c;
    }
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=tesk\n"
                          "Icon=org.tesk.Tesk\n"
                          "Comment=Mouse configuration\n"
                          "Exec=\"%1\" -autostart\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(quoted);
}

bool XdgAutostart::setEnabled(bool enabled, const QString& programPath)
{
    const QString path = entryPath();
    if (path.isEmpty())
        return !enabled;
    if (!enabled)
        return !QFileInfo::exists(path) || QFile::remove(path);
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(entryText(programPath).toUtf8());
    return file.commit();
}

bool XdgAutostart::isEnabled() const
{
    const QString path = entryPath();
    return !path.isEmpty() && QFileInfo::exists(path);
}
