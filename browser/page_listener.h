#pragma once
// The web view that takes a browser's creation notice and the page queries
// the window commands do not carry out themselves (ClientHandler::listener).

class BrowserPage;
class MessageEvent;

class PageListener
{
public:
    virtual ~PageListener() = default;
    virtual void OnAfterCreated(BrowserPage* browser) = 0;
    // Takes ownership of `event`.
    virtual void OnMessageEvent(MessageEvent* event) = 0;
};
