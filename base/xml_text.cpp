#include "base/xml_text.h"

#include <pugixml.hpp>

#include <string>

namespace {

struct ByteWriter : pugi::xml_writer
{
    std::string out;
    void write(const void* data, size_t size) override
    {
        out.append(static_cast<const char*>(data), size);
    }
    QByteArray bytes() const { return QByteArray(out.data(), int(out.size())); }
};

}  // namespace

bool parseXmlText(pugi::xml_document& doc, const QByteArray& utf8)
{
    return doc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default,
                           pugi::encoding_utf8);
}

QByteArray xmlDocumentText(const pugi::xml_document& doc)
{
    ByteWriter writer;
    doc.save(writer, "\t", pugi::format_default, pugi::encoding_utf8);
    return writer.bytes();
}

QByteArray xmlNodeText(const pugi::xml_node& node)
{
    ByteWriter writer;
    node.print(writer, "\t", pugi::format_default, pugi::encoding_utf8, 0);
    return writer.bytes();
}
