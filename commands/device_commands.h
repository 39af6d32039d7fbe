#pragma once
// The device commands: the page lists the mice and reads and writes their
// properties and memory through the device library. Every call blocks the
// main thread until the library returns; an entry the library lacks is
// skipped and answered as if the device had nothing to say. Their registry
// entries are deviceCommandEntries() (command_registry.h).

#include "device/device_blocks.h"

#include <QString>

// The page's record of every listed device, as compact JSON, with the product
// entries looked up in the configuration text `confText`; a null text when
// that text does not parse (only looked at when there is at least one device).
QString deviceListJson(const DeviceListBlock& block, const QString& confText);
