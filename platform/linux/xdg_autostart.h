#pragma once
// The log-on entry as the desktop reads it, named after the program's
// desktop id ("org.tesk.Tesk.desktop") in the XDG autostart folder
// ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart). Older copies
// named it "brivok.desktop": such an entry is moved over at start.

#include "platform/autostart.h"

class XdgAutostart : public Autostart
{
public:
    bool setEnabled(bool enabled, const QString& programPath) override;
    bool isEnabled() const override;
    void moveOldEntry(const QString& programPath) override;

    // Empty without a configuration folder of this user's
    // (linux/xdg_user_folder.h): autostart cannot be turned on.
    static QString entryPath();
    static QString oldEntryPath();
    // The entry's text for `programPath`.
    static QString entryText(const QString& programPath);
};
