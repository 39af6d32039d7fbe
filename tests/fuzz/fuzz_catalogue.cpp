// A compiled translation catalogue on hostile content: the fuzzed bytes are
// the file. It is refused whole or read into entries that each are a short
// key and a text within the limits.

#include "base/catalogue.h"
#include "tests/fuzz/qt_json_leak.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const std::optional<Catalogue> catalogue = readCatalogue(bytes);
    if (!catalogue)
        return 0;
    for (auto it = catalogue->cbegin(); it != catalogue->cend(); ++it)
        if (it.key().isEmpty() || it.key().size() > kMaxCatalogueKey
            || it.value().size() > kMaxCatalogueText)
            abort();
    return 0;
}
