// What every screen of the page shares: the state of the page, the text and
// element helpers, and the feedback of failures (toasts). Loaded first; the
// screens add themselves to App as App.<screen>.
var App = (function () {
  'use strict';
  // A text, with %1 replaced by `arg` where given.
  var t = function (key, arg) {
    var text = I18n.t(key);
    return arg === undefined ? text : text.replace('%1', String(arg));
  };
  var $ = function (id) { return document.getElementById(id); };

  // Left, right, middle, back, forward, DPI up, DPI down, next mode.
  var KIND = DeviceMap.BUTTON_KIND;
  var DEFAULT_BUTTONS = [
    { kind: KIND.MOUSE, a: 1, b: 0, c: 0 }, { kind: KIND.MOUSE, a: 2, b: 0, c: 0 },
    { kind: KIND.MOUSE, a: 3, b: 0, c: 0 }, { kind: KIND.MOUSE, a: 4, b: 0, c: 0 },
    { kind: KIND.MOUSE, a: 5, b: 0, c: 0 }, { kind: KIND.DPI, a: 1, b: 0, c: 0 },
    { kind: KIND.DPI, a: 2, b: 0, c: 0 }, { kind: KIND.MODE, a: 255, b: 0, c: 0 }
  ];

  var state = {
    conf: {},
    devices: [], device: null, dev: null,
    maxDpi: 26000,
    caps: DeviceMap.EVERYTHING,  // what the selected mouse can do
    modes: [],            // [{ index, name, bindingProcess }]
    activeMode: 0,
    userMode: 0,          // the mode the user chose; back to it when a bound program ends
    programMode: null,    // the mode a running bound program switched to
    profile: null,        // the active mode's settings
    selectedButton: 0,
    macros: [],           // [{ slot, name }] named in macros.xml
    usedSlots: [],
    editor: { slot: 0, name: '', items: [], recording: false },
    system: { speed: 10, lines: 3, doubleClick: 5 },
    desktop: null,        // where the system settings live: { name, linesSupported } (getMouseSettings)
    session: null,        // where hot keys and recording reach (getSession)
    maximized: false
  };

  // ---- feedback ----------------------------------------------------------


  function toast(text, kind) {
    var el = document.createElement('div');
    el.className = 'toast ' + (kind || '');
    el.textContent = text;
    // A failure interrupts the screen reader; anything else waits its turn.
    if (kind === 'error') el.setAttribute('role', 'alert');
    $('toasts').appendChild(el);
    setTimeout(function () { el.remove(); }, kind === 'error' ? 6000 : 3000);
  }
  Native.setErrorHandler(function (error) {
    toast(t('failed') + ': ' + error.funcname + ' — ' + error.message, 'error');
  });
  // A failure is already shown; the promise chain just stops.
  function quietly(promise) { return promise.catch(function () {}); }

  // Says a change out loud to a screen reader (the live region).
  function announce(text) {
    var region = $('announcer');
    region.textContent = '';
    setTimeout(function () { region.textContent = text; }, 50);
  }

  // Marks a control as one the mouse does not have: it stays in its place,
  // greyed out, and says why.
  function unavailable(el, on) {
    if (on) {
      el.disabled = true;
      el.dataset.unavailable = '1';
      el.title = t('notOnThisMouse');
    } else if (el.dataset.unavailable) {
      el.disabled = false;
      delete el.dataset.unavailable;
      el.removeAttribute('title');
    }
    el.classList.toggle('unavailable', !!on);
  }

  return {
    state: state,
    t: t,
    $: $,
    DEFAULT_BUTTONS: DEFAULT_BUTTONS,
    toast: toast,
    quietly: quietly,
    announce: announce,
    unavailable: unavailable
  };
})();
