#pragma once
// Points the program at a private program folder for the life of a test (or
// a benchmark): g_exeDir and g_baseDir name it, and the client configuration
// can be loaded from it or given as text. The destructor puts back the
// folder and the configuration that were there before, so one test cannot
// leak its state into the next.

#include "base/client_configuration.h"

#include <QString>
#include <QTemporaryDir>

class ProgramScope
{
public:
    // `folder` (created when missing); empty: a fresh temporary folder that
    // goes with the scope.
    explicit ProgramScope(const QString& folder = QString());
    ~ProgramScope();
    ProgramScope(const ProgramScope&) = delete;
    ProgramScope& operator=(const ProgramScope&) = delete;

    bool isValid() const { return m_valid; }
    // The folder, without a trailing "/".
    QString path() const { return m_path; }
    QString file(const QString& relative) const { return m_path + QLatin1Char('/') + relative; }

    // Reads the folder's "Resources/profiles/conf.xml" as the program does.
    void loadConfiguration();
    // The configuration as the given document text (the map stays empty).
    void setConfigurationText(const QString& text);

private:
    QTemporaryDir m_temporary;
    QString m_path;
    bool m_valid = false;
    QString m_savedExeDir;
    QString m_savedBaseDir;
    ClientConfiguration m_savedConfiguration;
};
