// The mouse as the device library shows it: which property holds what, the
// memory map, and the byte layouts, read and written through the device
// commands. Bytes travel as "0x0a,0xff" lists.
var DeviceMap = (function () {
  'use strict';
  var PROP = { INFO: 1, MODE: 2, DPI: 16, RATE: 17, LIFT: 18, BUTTONS: 19, CAPS: 32, REFUSAL: 33, STATE: 34 };
  var SIZE = { INFO: 8, MODE: 1, DPI: 42, RATE: 1, LIFT: 1, BUTTONS: 32, CAPS: 24, REFUSAL: 1, STATE: 1 };
  // What a button does: the first byte of its 4 in the button map.
  var BUTTON_KIND = { DISABLED: 0, MOUSE: 1, KEY: 2, DPI: 3, MODE: 4, MACRO: 5 };
  var MAX_STAGES = 8, BUTTONS = 8, MODES = 5;
  // The application's part of the memory keeps every mode's settings on the
  // mouse itself; the macro area has 60 slots of 0x400 bytes.
  var MODE_BLOCK = 0x100, MODE_BLOCK_SIZE = 76;
  var MACRO_BASE = 0x1000, MACRO_SLOT_SIZE = 0x400, MACRO_SLOTS = 60;
  var MACRO_MAGIC = 0x4d;  // "M"
  var BLANK_STAGE_DPI = [800, 1600, 3200, 6400, 12800, 16000, 20000, 26000];

  function toHexList(bytes) {
    return bytes.map(function (b) { return '0x' + ('0' + (b & 0xff).toString(16)).slice(-2); }).join(',');
  }
  function parseHexList(text) {
    if (!text) return [];
    return text.split(',').map(function (item) { return parseInt(item, 16) || 0; });
  }
  function hexAddress(address) { return address.toString(16); }
  function colorToRgb(color) {
    var n = parseInt((color || '#000000').slice(1), 16);
    return [(n >> 16) & 0xff, (n >> 8) & 0xff, n & 0xff];
  }
  function rgbToColor(r, g, b) {
    return '#' + [r, g, b].map(function (v) { return ('0' + v.toString(16)).slice(-2); }).join('');
  }

  // Settings of one mode: { dpiCount, dpiActive, stages: [{dpi, color}], rate, lift, buttons: [{kind,a,b,c}] }
  function encodeDpi(s) {
    var bytes = [s.dpiCount, s.dpiActive];
    for (var i = 0; i < MAX_STAGES; i++) {
      var st = s.stages[i] || { dpi: 800, color: '#ffffff' };
      bytes.push(st.dpi & 0xff, (st.dpi >> 8) & 0xff);
      bytes = bytes.concat(colorToRgb(st.color));
    }
    return bytes;
  }
  function decodeDpi(bytes, into) {
    into.dpiCount = bytes[0] || 1;
    into.dpiActive = bytes[1] || 0;
    into.stages = [];
    for (var i = 0; i < MAX_STAGES; i++) {
      var o = 2 + i * 5, dpi = bytes[o] | (bytes[o + 1] << 8);
      // A stage the mouse never used reads as zeros: it gets a sensible value.
      if (!dpi) into.stages.push({ dpi: BLANK_STAGE_DPI[i], color: '#ffffff' });
      else into.stages.push({ dpi: dpi, color: rgbToColor(bytes[o + 2] || 0, bytes[o + 3] || 0, bytes[o + 4] || 0) });
    }
    return into;
  }
  function encodeButtons(buttons) {
    var bytes = [];
    for (var i = 0; i < BUTTONS; i++) {
      var b = buttons[i] || { kind: BUTTON_KIND.DISABLED, a: 0, b: 0, c: 0 };
      bytes.push(b.kind, b.a, b.b, b.c);
    }
    return bytes;
  }
  function decodeButtons(bytes) {
    var buttons = [];
    for (var i = 0; i < BUTTONS; i++)
      buttons.push({ kind: bytes[i * 4] || 0, a: bytes[i * 4 + 1] || 0, b: bytes[i * 4 + 2] || 0, c: bytes[i * 4 + 3] || 0 });
    return buttons;
  }
  // A mode's block in the application memory: DPI (42), rate, lift-off, buttons (32).
  function encodeModeBlock(s) {
    return encodeDpi(s).concat([s.rate, s.lift]).concat(encodeButtons(s.buttons));
  }

  // A macro in its slot: "M", the item count (16 bits LE), then 4 bytes an
  // item: [1 down | 0 up, virtual key, extended, 0] or [2, delay ms (16 bits LE), 0].
  function encodeMacro(items) {
    var bytes = [MACRO_MAGIC, items.length & 0xff, (items.length >> 8) & 0xff];
    items.forEach(function (it) {
      if (it.kind === 'delay') {
        var ms = Math.max(0, Math.min(65535, it.ms | 0));
        bytes.push(2, ms & 0xff, (ms >> 8) & 0xff, 0);
      } else {
        bytes.push(it.kind === 'down' ? 1 : 0, it.vk & 0xff, it.ext ? 1 : 0, 0);
      }
    });
    return bytes;
  }
  function decodeMacro(bytes) {
    if (bytes[0] !== MACRO_MAGIC) return null;
    var count = bytes[1] | (bytes[2] << 8), items = [];
    for (var i = 0; i < count && 3 + i * 4 + 3 < bytes.length; i++) {
      var o = 3 + i * 4;
      if (bytes[o] === 2) items.push({ kind: 'delay', ms: bytes[o + 1] | (bytes[o + 2] << 8) });
      else items.push({ kind: bytes[o] === 1 ? 'down' : 'up', vk: bytes[o + 1], ext: bytes[o + 2] === 1 });
    }
    return items;
  }
  // What the mouse can do (PROP.CAPS); a library without the property can
  // do everything the page offers.
  var EVERYTHING = { buttons: BUTTONS, modes: MODES, lift: true, colors: true, data: true, macros: true, keys: true,
    stageCount: true, modeTarget: true, rate: true, dpiMin: 100, dpiMax: 26000, dpiStep: 50, rates: [true, true, true, true],
    minStages: 1, maxStages: MAX_STAGES, macroEvents: (MACRO_SLOT_SIZE - 3) / 4, longestWait: 65535, onboardModes: false };
  function decodeCaps(bytes) {
    if (!bytes || bytes[0] !== 1) return EVERYTHING;
    var u16 = function (at) { return bytes[at] | (bytes[at + 1] << 8); };
    var flag = function (bit) { return !!(bytes[3] & (1 << bit)); };
    return {
      buttons: Math.min(bytes[1], BUTTONS), modes: Math.max(1, Math.min(bytes[2], MODES)),
      lift: flag(0), colors: flag(1), data: flag(2), macros: flag(3), keys: flag(4), stageCount: flag(5),
      modeTarget: flag(6), rate: flag(7), dpiMin: u16(4) || 100, dpiMax: u16(6) || 26000, dpiStep: u16(8),
      rates: [0, 1, 2, 3].map(function (b) { return !!(bytes[10] & (1 << b)); }),
      minStages: Math.max(1, bytes[11]), maxStages: Math.max(1, Math.min(bytes[12], MAX_STAGES)),
      macroEvents: u16(13), longestWait: u16(15), onboardModes: !!(bytes[17] & 1)
    };
  }

  function macroFits(items) { return 3 + items.length * 4 <= MACRO_SLOT_SIZE; }
  function macroAddress(slot) { return MACRO_BASE + slot * MACRO_SLOT_SIZE; }

  // The device commands for one mouse (a record of "getDevicesList").
  function on(device) {
    var id = { HardwareID: device.HardwareID, DevicePath: device.DevicePath };
    function with_(extra) { var p = {}; for (var k in id) p[k] = id[k]; for (var e in extra) p[e] = extra[e]; return p; }
    return {
      readProp: function (prop, size) {
        return Native.call('readDevicesProp', with_({ PARAMID: prop, PARAMSIZE: size })).then(parseHexList);
      },
      writeProp: function (prop, bytes) {
        return Native.call('writeDevicesProp', with_({ PARAMID: prop, PARAMSIZE: bytes.length, PARAMDATA: toHexList(bytes) }));
      },
      read: function (address, size) {
        return Native.call('readByAddr', with_({ PARAMADDRESS: hexAddress(address), PARAMSIZE: size })).then(parseHexList);
      },
      write: function (address, bytes) {
        return Native.call('writeByAddr', with_({ PARAMADDRESS: hexAddress(address), PARAMSIZE: bytes.length, PARAMDATA: toHexList(bytes) }));
      },
      notify: function (type, data) {
        return Native.call('notifyDevice', { HardwareID: device.HardwareID, NotifyType: type, NotifyData: data });
      },
      isEmpty: function (address, size) {
        return Native.call('isPropEmpty', with_({ PARAMADDRESS: hexAddress(address), PARAMSIZE: size })).then(function (a) { return a === 'true'; });
      },
      clean: function (address, size) {
        return Native.call('cleanMacroByAddr', with_({ PARAMADDRESS: hexAddress(address), PARAMSIZE: size }));
      },
      // Writes only into an empty area: true, or false when it was in use.
      writeMacro: function (address, bytes) {
        return Native.call('writeMacroByAddr', with_({ PARAMADDRESS: hexAddress(address), PARAMSIZE: bytes.length, PARAMDATA: toHexList(bytes) }))
          .then(function (a) { return a === 'true'; });
      }
    };
  }

  return {
    PROP: PROP, SIZE: SIZE, BUTTON_KIND: BUTTON_KIND, MAX_STAGES: MAX_STAGES, BUTTONS: BUTTONS, MODES: MODES,
    MODE_BLOCK: MODE_BLOCK, MODE_BLOCK_SIZE: MODE_BLOCK_SIZE,
    MACRO_SLOTS: MACRO_SLOTS, MACRO_SLOT_SIZE: MACRO_SLOT_SIZE,
    toHexList: toHexList, parseHexList: parseHexList,
    encodeDpi: encodeDpi, decodeDpi: decodeDpi, encodeButtons: encodeButtons, decodeButtons: decodeButtons,
    encodeModeBlock: encodeModeBlock, encodeMacro: encodeMacro, decodeMacro: decodeMacro,
    macroFits: macroFits, macroAddress: macroAddress, on: on, decodeCaps: decodeCaps, EVERYTHING: EVERYTHING
  };
})();
