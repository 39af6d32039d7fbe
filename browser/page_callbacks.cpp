#include "browser/page_callbacks.h"

#include <atomic>

namespace {
std::atomic<PageCallbacks*> g_callbacks{nullptr};
}

PageCallbacks* pageCallbacks()
{
    return g_callbacks.load();
}

void setPageCallbacks(PageCallbacks* callbacks)
{
    g_callbacks = callbacks;
}
