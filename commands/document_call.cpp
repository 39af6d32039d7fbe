#include "commands/document_call.h"

#include "base/program_paths.h"
#include "commands/argument_readings.h"
#include "commands/pending_documents.h"

#include <pugixml.hpp>

QString DocumentCall::text(const char* member) const
{
    return readText(params, QString::fromLatin1(member));
}

QString DocumentCall::path(const char* member) const
{
    return programPath(text(member));
}

pugi::xml_document* DocumentCall::document(const char* member)
{
    PendingDocuments::Tree state;
    pugi::xml_document* doc = docs.tree(path(member), &state);
    if (state == PendingDocuments::Tree::Malformed)
        fail();
    return doc;
}

bool DocumentCall::selectAll(const pugi::xml_document& doc, const char* member,
                             std::vector<pugi::xml_node>* nodes)
{
    nodes->clear();
    try {
        pugi::xpath_node_set set = doc.select_nodes(text(member).toUtf8().constData());
        set.sort();
        for (const pugi::xpath_node& n : set)
            if (n.node())
                nodes->push_back(n.node());
    } catch (const pugi::xpath_exception&) {
        fail();
        return false;
    }
    return true;
}

bool DocumentCall::selectFirst(const pugi::xml_document& doc, const char* member,
                               pugi::xml_node* node)
{
    *node = pugi::xml_node();
    try {
        pugi::xpath_node_set set = doc.select_nodes(text(member).toUtf8().constData());
        set.sort();
        if (!set.empty())
            *node = set.first().node();
    } catch (const pugi::xpath_exception&) {
        fail();
        return false;
    }
    return true;
}
