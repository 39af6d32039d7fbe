#pragma once
// The engine's view of one browser (inside a TeskWebView, or a pop-up's
// window): no context menu, links dragged onto it refused, cursor changes
// optionally ignored, and the user's clicks and key presses noted on its
// page (BrowserPage::noteUserInput).

#include <QWebEngineView>

class BrowserView : public QWebEngineView
{
    Q_OBJECT
public:
    explicit BrowserView(QWidget* parent, bool keepCursor);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void watchFocusProxy();
    bool m_keepCursor;
};
