#pragma once
// The one query handler: "moveWindow:dx,dy,w,h" and the minimise toggle are
// carried out at once on the host window; every other query is handed to
// the active web view as a MessageEvent for the main window's dispatcher.

#include "browser/message_router.h"

#include <QVector>

namespace window_test {

class Handler : public RouterHandler
{
public:
    bool OnQuery(BrowserPage* browser, const QString& request, bool persistent,
                 const CallbackPtr& callback) override;
};

}  // namespace window_test
