#pragma once
// Where the page's documents may be. The page names files by path, and a
// hostile page would name any: the configuration (its version guards
// against old updates), the Updater, the device library, the marker of an
// installed copy, a page of its own. So the profile commands reach only the
// folders that hold documents, below the folder the program writes to:
//   view/xml/            the profile documents
//   Resources/profiles/  the shipped documents beside the configuration,
//                        without the configuration itself ("getConf" and
//                        "setConf" own it)
// and, apart from these, only the ".pfd" files the user chose in a dialog
// (chosen_files.h). A path is judged where it really leads: links are
// followed for the check, and the file is then read or written through the
// real folder without following any link again (platform/confined_files.h).

#include <QString>

struct DocumentLocation
{
    QString folder;    // the real program folder
    QString relative;  // the document below it, without links
};

enum class DocumentKind {
    Xml,  // a profile document: an ".xml" file
    Any,  // an export of the page's: any name
};

// Where `path` leads, when that is inside a document folder (and, for
// `Xml`, names an ".xml" file); false otherwise. A path that does not exist
// yet counts by the folder it would be made in.
bool locateDocument(const QString& path, DocumentKind kind, DocumentLocation* where);
