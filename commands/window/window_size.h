#pragma once
// The main window's size: the smallest the page's screens are laid out for
// (it fits 1280x720, and 1366x768 at 125 %, with a desktop's panels), the
// size it starts at (the one kept, made to fit the screen it opens on), and
// the text the configuration keeps it as.

#include <QRect>
#include <QSize>
#include <QString>

// The page's layout holds from this size up.
constexpr int kMinimumWindowWidth = 880;
constexpr int kMinimumWindowHeight = 540;

QSize minimumWindowSize(const QRect& available);
// `kept` made to fit `available` (a screen smaller than the kept size gets
// the whole of it), and never below the minimum the screen allows.
QSize startWindowSize(const QSize& kept, const QRect& available);
// "1100,700", as "clientSize" holds it.
QString sizeText(const QSize& size);
