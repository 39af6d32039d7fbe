#include "base/client_configuration.h"

#include "base/program_paths.h"
#include "base/text_file.h"

void ClientConfiguration::load(const HostIdentity& host)
{
    const ClientConfData conf = readClientConf(filePath(), host);
    reset(conf.values, conf.text);
}

QString ClientConfiguration::filePath()
{
    return configurationFileIn(programFolder());
}

bool ClientConfiguration::setValue(const QString& key, const QString& value)
{
    auto it = m_values.find(key);
    if (it == m_values.end())
        return false;
    *it = value;
    return true;
}

ClientConfiguration::WriteResult ClientConfiguration::writeAttribute(const QString& key,
                                                                     const QString& value)
{
    const QString text = editConfAttribute(m_text, key, value);
    if (text.isNull())
        return WriteResult::NotParsed;
    m_text = text;
    // A failed write keeps the old file whole; the change stays in memory.
    return writeTextFile(filePath(), m_text) ? WriteResult::Saved : WriteResult::NotSaved;
}

void ClientConfiguration::reset(const ConfMap& values, const QString& text)
{
    m_values = values;
    m_text = text;
}

ClientConfiguration& clientConfiguration()
{
    static ClientConfiguration configuration;
    return configuration;
}
