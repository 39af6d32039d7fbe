// The ".pfd" reader on hostile files: decoding never reads past the end or
// allocates what the length field claims, a decoded profile goes through the
// XML parser as an import does, and what is encoded decodes back the same.

#include "commands/profile_file.h"

#include <pugixml.hpp>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char*>(data), int(size));
    QByteArray xml;
    if (decodeProfileFile(file, &xml)) {
        pugi::xml_document doc;
        doc.load_buffer(xml.constData(), size_t(xml.size()));
    }
    QByteArray back;
    if (!decodeProfileFile(encodeProfileFile(file), &back) || back != file)
        abort();
    return 0;
}
