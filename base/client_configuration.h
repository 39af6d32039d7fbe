#pragma once
// The client configuration the running program holds: the key/value map that
// readers use (`clientConf`) and the document text that writers edit and write
// back whole (`clientConfText`). There is one per process; the application
// object loads it at start-up and every part reads and writes it here.

#include "base/client_conf.h"

class ClientConfiguration
{
public:
    // How a write of one attribute ended.
    enum class WriteResult {
        Saved,      // the document was edited and written
        NotParsed,  // the text is not well-formed: nothing changed
        NotSaved    // edited in memory, but the file could not be replaced
    };

    // Reads "Resources/profiles/conf.xml" of the program folder.
    void load(const HostIdentity& host);
    // The file the configuration is read from and written to.
    static QString filePath();

    const ConfMap& clientConf() const { return m_values; }
    const QString& clientConfText() const { return m_text; }
    QString value(const QString& key) const { return m_values.value(key); }
    bool contains(const QString& key) const { return m_values.contains(key); }

    // Changes a key the configuration has; false (nothing changed) for an
    // unknown key.
    bool setValue(const QString& key, const QString& value);
    // Adds a key to the map only (the document is not touched).
    void insertValue(const QString& key, const QString& value) { m_values.insert(key, value); }
    // Sets the existing attribute `key` in the document text and writes the
    // file atomically; the map is not touched.
    WriteResult writeAttribute(const QString& key, const QString& value);

    // Replaces both forms at once (tests, and a reload).
    void reset(const ConfMap& values, const QString& text);

private:
    ConfMap m_values;
    QString m_text;
};

// The process's configuration.
ClientConfiguration& clientConfiguration();
