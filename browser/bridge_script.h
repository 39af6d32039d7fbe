#pragma once
// The bridge script injected into every frame: qwebchannel.js plus the
// page's query and event functions, which only pages below `programFolder`
// receive. `installedCopy` tells the page that the system updates the
// program (window.teskInstalledCopy).

#include <QWebEngineScript>

QWebEngineScript bridgeScript(const QString& programFolder, bool installedCopy = false);
