// Key names: virtual-key codes as macros record them, HID usages as the
// mouse's key function sends them, and hot-key texts as the client binds
// them ("Ctrl+Alt+M").
var Keys = (function () {
  'use strict';
  var vkNames = {
    8: 'Backspace', 9: 'Tab', 12: 'Clear', 13: 'Enter', 16: 'Shift', 17: 'Ctrl', 18: 'Alt', 19: 'Pause', 20: 'Caps Lock',
    27: 'Esc', 32: 'Space', 33: 'Page Up', 34: 'Page Down', 35: 'End', 36: 'Home', 37: '←', 38: '↑', 39: '→', 40: '↓',
    44: 'Print', 45: 'Insert', 46: 'Delete', 91: 'Left Win', 92: 'Right Win', 93: 'Menu',
    106: 'Num *', 107: 'Num +', 108: 'Num ,', 109: 'Num −', 110: 'Num .', 111: 'Num /', 144: 'Num Lock', 145: 'Scroll Lock',
    160: 'Left Shift', 161: 'Right Shift', 162: 'Left Ctrl', 163: 'Right Ctrl', 164: 'Left Alt', 165: 'Right Alt',
    186: ';', 187: '=', 188: ',', 189: '-', 190: '.', 191: '/', 192: '`', 219: '[', 220: '\\', 221: ']', 222: "'", 226: '<>'
  };
  function vkName(vk) {
    if (vk >= 65 && vk <= 90) return String.fromCharCode(vk);
    if (vk >= 48 && vk <= 57) return String.fromCharCode(vk);
    if (vk >= 96 && vk <= 105) return 'Num ' + (vk - 96);
    if (vk >= 112 && vk <= 135) return 'F' + (vk - 111);
    return vkNames[vk] || ('VK ' + vk);
  }

  // KeyboardEvent.code to HID keyboard usage.
  var hid = { Enter: 40, Escape: 41, Backspace: 42, Tab: 43, Space: 44, Minus: 45, Equal: 46, BracketLeft: 47,
    BracketRight: 48, Backslash: 49, Semicolon: 51, Quote: 52, Backquote: 53, Comma: 54, Period: 55, Slash: 56,
    CapsLock: 57, PrintScreen: 70, ScrollLock: 71, Pause: 72, Insert: 73, Home: 74, PageUp: 75, Delete: 76, End: 77,
    PageDown: 78, ArrowRight: 79, ArrowLeft: 80, ArrowDown: 81, ArrowUp: 82 };
  function hidUsage(code) {
    var m;
    if ((m = /^Key([A-Z])$/.exec(code))) return 4 + m[1].charCodeAt(0) - 65;
    if ((m = /^Digit([0-9])$/.exec(code))) return m[1] === '0' ? 39 : 29 + Number(m[1]);
    if ((m = /^F([0-9]+)$/.exec(code)) && Number(m[1]) <= 12) return 57 + Number(m[1]);
    return hid[code] || 0;
  }
  function hidName(usage) {
    if (usage >= 4 && usage <= 29) return String.fromCharCode(61 + usage);
    if (usage >= 30 && usage <= 38) return String(usage - 29);
    if (usage === 39) return '0';
    if (usage >= 58 && usage <= 69) return 'F' + (usage - 57);
    for (var k in hid) if (hid[k] === usage) return k;
    return usage ? 'HID ' + usage : '';
  }
  // HID modifier bits.
  var MOD = { ctrl: 1, shift: 2, alt: 4, meta: 8 };
  function modifierBits(e) {
    return (e.ctrlKey ? MOD.ctrl : 0) | (e.shiftKey ? MOD.shift : 0) | (e.altKey ? MOD.alt : 0) | (e.metaKey ? MOD.meta : 0);
  }
  function comboName(bits, usage) {
    var parts = [];
    if (bits & MOD.ctrl) parts.push('Ctrl');
    if (bits & MOD.shift) parts.push('Shift');
    if (bits & MOD.alt) parts.push('Alt');
    if (bits & MOD.meta) parts.push('Win');
    if (usage) parts.push(hidName(usage));
    return parts.join('+');
  }

  // A hot key as text: modifiers in Qt's order, then the key. Null while
  // only modifiers are held.
  function hotkeyText(e) {
    if (/^(Control|Shift|Alt|Meta)/.test(e.key)) return null;
    var key;
    var m = /^Key([A-Z])$/.exec(e.code) || /^Digit([0-9])$/.exec(e.code) || /^(F[0-9]+)$/.exec(e.code);
    if (m) key = m[1];
    else key = { Space: 'Space', Tab: 'Tab', Enter: 'Return', Escape: 'Esc', Home: 'Home', End: 'End',
      PageUp: 'PgUp', PageDown: 'PgDown', Insert: 'Ins', Delete: 'Del', ArrowUp: 'Up', ArrowDown: 'Down',
      ArrowLeft: 'Left', ArrowRight: 'Right' }[e.code];
    if (!key) return null;
    var parts = [];
    if (e.ctrlKey) parts.push('Ctrl');
    if (e.altKey) parts.push('Alt');
    if (e.shiftKey) parts.push('Shift');
    if (e.metaKey) parts.push('Meta');
    parts.push(key);
    return parts.join('+');
  }

  // What a field that listens for a key leaves to the keyboard: plain Tab and
  // Shift+Tab move on, plain Escape leaves the field as it was. A keyboard
  // user is never held in one (those two keys are bound with a modifier).
  function leavesKeyField(e) {
    var plain = !e.ctrlKey && !e.altKey && !e.metaKey;
    if (!plain) return null;
    if (e.key === 'Tab') return 'move';
    if (e.key === 'Escape' && !e.shiftKey) return 'cancel';
    return null;
  }

  return { leavesKeyField: leavesKeyField, vkName: vkName, hidUsage: hidUsage, hidName: hidName, modifierBits: modifierBits, comboName: comboName, hotkeyText: hotkeyText };
})();
