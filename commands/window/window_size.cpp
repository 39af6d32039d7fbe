#include "commands/window/window_size.h"

#include <algorithm>

QSize minimumWindowSize(const QRect& available)
{
    // A screen smaller than the minimum still shows the whole window.
    if (available.isEmpty())
        return QSize(kMinimumWindowWidth, kMinimumWindowHeight);
    return QSize(std::min(kMinimumWindowWidth, available.width()),
                 std::min(kMinimumWindowHeight, available.height()));
}

QSize startWindowSize(const QSize& kept, const QRect& available)
{
    const QSize least = minimumWindowSize(available);
    QSize size = kept.expandedTo(least);
    if (!available.isEmpty())
        size = size.boundedTo(available.size());
    return size;
}

QString sizeText(const QSize& size)
{
    return QStringLiteral("%1,%2").arg(size.width()).arg(size.height());
}
