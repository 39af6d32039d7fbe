// The mouse as the device library shows it, with the numbers of the
// device-library contract (DeviceContract): its description and a change of
// one of its profiles, the property blocks of the fixed map and the memory,
// and the byte layouts the page keeps on the demo mouse (each mode's block,
// the macro slots), read and written through the device commands. Bytes
// travel as "0x0a,0xff" lists.
var DeviceMap = (function () {
  'use strict';
  var C = DeviceContract;
  var PROP = C.PROP, SIZE = C.SIZE;
  // What a button does: the first byte of its record.
  var BUTTON_KIND = C.buttonKinds;
  var MAX_STAGES = C.fixedMap.maxDpiStages, BUTTONS = C.fixedMap.buttons, MODES = C.fixedMap.modes;
  // The application's part of the memory keeps every mode's settings on the
  // demo mouse itself; the macro area has its slots.
  var MODE_BLOCK = C.memory.modeBlock.stride, MODE_BLOCK_SIZE = C.memory.modeBlock.size;
  var MACRO_BASE = C.memory.macros.start, MACRO_SLOT_SIZE = C.memory.macros.slotSize;
  var MACRO_SLOTS = C.memory.macros.slots;
  var MACRO_MAGIC = C.macro.magic;  // "M"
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
      // The mouse as it describes itself.
      describe: function () {
        return Native.call('getDeviceDescription', id).then(function (text) { return JSON.parse(text); });
      },
      // One change of one profile, checked whole by the mouse's library.
      change: function (change) {
        return Native.call('changeDevice', with_({ change: change }));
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
    macroFits: macroFits, macroAddress: macroAddress, on: on
  };
})();
