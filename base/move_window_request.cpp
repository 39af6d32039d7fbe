#include "base/move_window_request.h"

#include <cctype>
#include <climits>
#include <cstdlib>

QVector<int> parseMoveWindowNumbers(const QByteArray& request)
{
    QVector<int> numbers;
    if (request.size() <= 11)
        return numbers;
    const QByteArray text = request.mid(11);
    const char* p = text.constData();
    const char* end = p + text.size();
    while (p < end) {
        // Stream input skips leading blanks, takes one sign and the digits.
        const char* q = p;
        while (q < end && std::isspace(static_cast<unsigned char>(*q)))
            ++q;
        const char* digits = q;
        if (digits < end && (*digits == '+' || *digits == '-'))
            ++digits;
        const char* stop = digits;
        while (stop < end && std::isdigit(static_cast<unsigned char>(*stop)))
            ++stop;
        if (stop == digits)
            break;
        const long long value = std::strtoll(QByteArray(q, int(stop - q)).constData(), nullptr, 10);
        if (value < INT_MIN || value > INT_MAX)
            break;  // out of range fails the read, as a stream would
        numbers.append(int(value));
        p = stop;
        if (p < end && *p == ',')
            ++p;
    }
    return numbers;
}
