#pragma once
// The numbers of the page's "moveWindow" request ("moveWindow:dx,dy,w,h"):
// plain text reading, kept apart from the window code that acts on it so
// the page's protocol can be tested without a browser engine.

#include <QByteArray>
#include <QVector>

// Reads the numbers of a moveWindow request: from position 11 on, integers
// in the manner of stream input (leading blanks, optional sign), each
// optionally followed by one comma, up to the first failed read.
QVector<int> parseMoveWindowNumbers(const QByteArray& request);
