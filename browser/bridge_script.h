#pragma once
// The bridge script injected into every frame: qwebchannel.js plus the
// page's query and event functions, which only pages below `programFolder`
// receive. `installedCopy` tells the page that the system updates the
// program (window.teskInstalledCopy). `frameSecret` authenticates the
// program's own sub-frames to the top frame (bridge/bridge.js): a fresh
// random text for each page.

#include <QWebEngineScript>

QWebEngineScript bridgeScript(const QString& programFolder, bool installedCopy,
                              const QString& frameSecret);
// A random text for bridgeScript()'s `frameSecret`.
QString newFrameSecret();
