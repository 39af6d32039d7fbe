#pragma once
// The profile document commands: XPath queries and edits on the XML profile
// documents below the program folder, through the main window's kept
// documents (pending_documents.h), and the export and import of one profile
// as a ".pfd" file. Their registry entries are profileCommandEntries()
// (command_registry.h).

#include <QString>

// An XML name (element or attribute) as XML 1.0 defines it.
bool isXmlName(const QString& name);

// Fills the "%" fields among the first four comma-separated fields of `code`
// with the non-empty comma-separated `args`, in order; fields without an
// argument left stay "%".
QString fillHexByteCode(const QString& code, const QString& args);
