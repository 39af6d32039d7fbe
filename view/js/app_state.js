// What every screen of the page shares: the state of the page, the text and
// element helpers, and the feedback of failures (toasts). Loaded first; the
// screens add themselves to App as App.<screen>.
var App = (function () {
  'use strict';
  // A text, with %1, %2… replaced by the arguments after the key.
  var t = function (key) {
    var args = arguments;
    return I18n.t(key).replace(/%(\d)/g, function (m, n) { return args[n] === undefined ? m : String(args[n]); });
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
    mouse: null,          // the selected mouse as it describes itself (getDeviceDescription)
    caps: MouseShape.NONE,  // what it can do (MouseShape.caps)
    modes: [],            // [{ index, name, bindingProcess }]
    activeMode: 0,        // the mode (profile) the mouse has active, which the page shows
    userMode: 0,          // the mode the user chose; back to it when a bound program ends
    programMode: null,    // the mode a running bound program switched to
    profile: null,        // the active mode's settings (MouseShape.settings)
    selectedButton: 0,
    macros: [],           // [{ slot, name }] named in macros.xml
    usedSlots: [],
    slotsRead: false,     // usedSlots holds what the mouse said
    editor: { slot: 0, name: '', items: [], recording: false },
    system: { speed: 10, lines: 3, doubleClick: 5 },
    desktop: null,        // where the system settings live: { name, linesSupported, reach } (getMouseSettings)
    session: null,        // where hot keys and recording reach (getSession)
    maximized: false
  };

  // ---- feedback ----------------------------------------------------------


  // A short message in the corner. `extra` may add what the user can do
  // about it: `undo` (a function) gives it an Undo button, `details` (text)
  // a Details button that shows the technical words behind it. A message
  // with a button stays while the pointer or the focus is on it.
  function toast(text, kind, extra) {
    extra = extra || {};
    var el = document.createElement('div');
    el.className = 'toast ' + (kind || '');
    var words = document.createElement('span');
    words.textContent = text;
    el.appendChild(words);
    // A failure interrupts the screen reader; anything else waits its turn.
    if (kind === 'error') el.setAttribute('role', 'alert');
    var held = false;
    var button = function (label, press) {
      var b = document.createElement('button');
      b.className = 'secondary toast-action';
      b.textContent = label;
      b.addEventListener('click', press);
      el.appendChild(b);
      return b;
    };
    if (extra.undo)
      button(t('undo'), function () { el.remove(); extra.undo(); });
    if (extra.details) {
      var more = document.createElement('pre');
      more.className = 'toast-details';
      more.hidden = true;
      more.setAttribute('translate', 'no');
      more.textContent = extra.details;
      var toggle = button(t('details'), function () {
        more.hidden = !more.hidden;
        toggle.setAttribute('aria-expanded', String(!more.hidden));
      });
      toggle.setAttribute('aria-expanded', 'false');
      el.appendChild(more);
    }
    ['mouseenter', 'focusin'].forEach(function (e) { el.addEventListener(e, function () { held = true; }); });
    ['mouseleave', 'focusout'].forEach(function (e) { el.addEventListener(e, function () { held = false; }); });
    $('toasts').appendChild(el);
    var life = extra.undo || extra.details ? 10000 : kind === 'error' ? 6000 : 3000;
    var end = function () { if (held) setTimeout(end, 1000); else el.remove(); };
    setTimeout(end, life);
  }
  // A command the page sent failed: said in words, the command and the
  // program's own message behind Details.
  Native.setErrorHandler(function (error) {
    toast(t('somethingFailed'), 'error', { details: error.funcname + ': ' + error.message });
  });

  // Asks before a step that is hard to take back; resolves true when the
  // user says go ahead. Escape or Cancel says no.
  function confirmAction(text, goAhead) {
    var dialog = $('confirm-dialog');
    $('confirm-text').textContent = text;
    $('confirm-ok').textContent = goAhead;
    return new Promise(function (resolve) {
      var answer = false;
      var ok = function () { answer = true; dialog.close(); };
      var cancel = function () { dialog.close(); };
      var closed = function () {
        $('confirm-ok').removeEventListener('click', ok);
        $('confirm-cancel').removeEventListener('click', cancel);
        dialog.removeEventListener('close', closed);
        resolve(answer);
      };
      $('confirm-ok').addEventListener('click', ok);
      $('confirm-cancel').addEventListener('click', cancel);
      dialog.addEventListener('close', closed);
      dialog.showModal();
      $('confirm-cancel').focus();
    });
  }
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

  // Makes a drawn element (a part of the mouse picture, an entry of a list)
  // act as a button from the keyboard too: in the tab order, named for a
  // screen reader, pressed by Enter and Space as by a click.
  function keyboardButton(el, press) {
    el.setAttribute('role', 'button');
    el.setAttribute('tabindex', '0');
    el.addEventListener('click', press);
    el.addEventListener('keydown', function (e) {
      if (e.key !== 'Enter' && e.key !== ' ') return;
      e.preventDefault();
      press();
    });
  }

  // Redraws `container` with `draw` and gives the keyboard focus back to the
  // same control (the same class in the same row: a button, a stage, a mode,
  // a slot), or to the row's first control that takes it: a change made from
  // the keyboard must not throw the focus out of the screen.
  var ROW_KEYS = ['data-button', 'data-index', 'data-mode', 'data-slot'];
  function keepingFocus(container, draw) {
    var focused = document.activeElement, row = null, key = null, cls = null;
    if (focused && focused !== container && container.contains(focused)) {
      row = focused.closest(ROW_KEYS.map(function (k) { return '[' + k + ']'; }).join(','));
      key = row && ROW_KEYS.filter(function (k) { return row.hasAttribute(k); })[0];
      cls = focused.classList[0];
    }
    var result = draw();
    if (!key) return result;
    var rowSelector = '[' + key + '="' + row.getAttribute(key) + '"]';
    var again = container.querySelector(rowSelector);
    if (!again) return result;
    var target = focused === row ? again : cls && again.querySelector('.' + cls);
    if (!target || target.disabled)
      target = again.querySelector('button:not(:disabled), select:not(:disabled), input:not(:disabled), [tabindex="0"]');
    if (target) target.focus();
    return result;
  }

  // What a button is called: the demo mouse's own names, the mouse's own
  // where it gives one, else left, right and wheel for the first three and
  // the button's number for the others.
  function buttonName(i) {
    var mouse = state.mouse;
    if (!mouse || mouse.picture === 'demo') return t('btn' + i);
    var p = mouse.profiles[state.activeMode] || mouse.profiles[0];
    var given = p && p.buttons[i] && p.buttons[i].name;
    if (given) return given;
    return i < 3 ? t('btn' + i) : t('pictureButton', i + 1);
  }

  return {
    state: state,
    t: t,
    buttonName: buttonName,
    $: $,
    DEFAULT_BUTTONS: DEFAULT_BUTTONS,
    toast: toast,
    confirmAction: confirmAction,
    quietly: quietly,
    announce: announce,
    unavailable: unavailable,
    keyboardButton: keyboardButton,
    keepingFocus: keepingFocus
  };
})();
