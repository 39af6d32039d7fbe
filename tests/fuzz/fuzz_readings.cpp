// How commands read the page's arguments, on hostile text: the text,
// integer and hexadecimal readings of a member (as a string and as the
// number JSON would give), byte lists in and out, the "%" fields of a key
// code, and the XML name rule.

#include "commands/argument_readings.h"
#include "commands/byte_text.h"
#include "commands/profile_commands.h"

#include <QVariantMap>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    const QVariantMap params{{QStringLiteral("s"), text},
                             {QStringLiteral("n"), text.toDouble()},
                             {QStringLiteral("b"), !text.isEmpty()}};
    for (const char* key : {"s", "n", "b", "missing"}) {
        const QString name = QString::fromLatin1(key);
        readText(params, name);
        readInteger(params, name);
        readHexadecimal(params, name);
    }
    readHexadecimalText(text);

    uint8_t bytes[2048];
    const int items = readByteItems(text, bytes, int(sizeof bytes));
    const int count = qMin(items, int(sizeof bytes));
    // What the page gets back reads as the same bytes.
    uint8_t again[2048];
    if (count > 0
        && (readByteItems(byteListText(bytes, count), again, count) != count
            || memcmp(bytes, again, size_t(count)) != 0))
        abort();

    const int split = text.indexOf(QLatin1Char('|'));
    fillHexByteCode(text.left(split), text.mid(split + 1));
    isXmlName(text);
    return 0;
}
