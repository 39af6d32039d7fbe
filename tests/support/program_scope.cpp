#include "tests/support/program_scope.h"

#include "base/globals.h"
#include "base/host_identity.h"

#include <QDir>

ProgramScope::ProgramScope(const QString& folder)
    : m_path(folder.isEmpty() ? m_temporary.path() : QDir::cleanPath(folder))
    , m_savedExeDir(g_exeDir)
    , m_savedBaseDir(g_baseDir)
    , m_savedConfiguration(clientConfiguration())
{
    m_valid = (!folder.isEmpty() || m_temporary.isValid()) && QDir().mkpath(m_path);
    g_exeDir = m_path + QLatin1Char('/');
    g_baseDir = g_exeDir;
}

ProgramScope::~ProgramScope()
{
    clientConfiguration() = m_savedConfiguration;
    g_exeDir = m_savedExeDir;
    g_baseDir = m_savedBaseDir;
}

void ProgramScope::loadConfiguration()
{
    clientConfiguration().load(discoverHostIdentity());
}

void ProgramScope::setConfigurationText(const QString& text)
{
    clientConfiguration().reset(ConfMap(), text);
}
