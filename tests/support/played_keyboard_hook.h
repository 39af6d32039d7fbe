#pragma once
// A keyboard hook for tests: nothing is hooked in the system; a test plays
// key events into whoever started the hook, as the system would deliver
// them. Installed with platform::setKeyboardHook.

#include "platform/keyboard_hook.h"

#include <utility>

class PlayedKeyboardHook : public KeyboardHook
{
public:
    Handler handler;
    int starts = 0;

    bool start(Handler h) override
    {
        handler = std::move(h);
        ++starts;
        return true;
    }
    void stop() override { handler = nullptr; }

    void key(int vk, bool pressed, bool extended = false)
    {
        if (handler)
            handler(KeyEvent{vk, extended, pressed});
    }
};
