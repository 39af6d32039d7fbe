// The buttons screen: what each of the mouse's buttons does, as many as it
// has. Each offers the kinds that button can take, every DPI and mode action
// and special the mouse offers and mouse buttons up to its count; a
// function the client has no kind for shows as what it is and is kept until
// the user picks something else.
(function () {
  'use strict';
  var state = App.state;
  var t = App.t;
  var $ = App.$;
  var DEFAULT_BUTTONS = App.DEFAULT_BUTTONS;

  var KIND = DeviceMap.BUTTON_KIND;
  var C = DeviceContract;
  // The kinds in the order the list shows them, with their text.
  var KINDS = [[KIND.DISABLED, 'kindDisabled'], [KIND.MOUSE, 'kindMouse'], [KIND.KEY, 'kindKey'],
    [KIND.DPI, 'kindDpi'], [KIND.MODE, 'kindMode'], [KIND.MACRO, 'kindMacro'], [KIND.SPECIAL, 'kindSpecial']];
  var DPI_TEXT = {}, MODE_TEXT = {};
  DPI_TEXT[C.dpiActions.UP] = 'dpiUp';
  DPI_TEXT[C.dpiActions.DOWN] = 'dpiDown';
  DPI_TEXT[C.dpiActions.CYCLE_UP] = 'dpiCycle';
  DPI_TEXT[C.dpiActions.CYCLE_DOWN] = 'dpiCycleDown';
  DPI_TEXT[C.dpiActions.ALTERNATE] = 'dpiAlternate';
  DPI_TEXT[C.dpiActions.DEFAULT] = 'dpiDefault';
  MODE_TEXT[C.modeActions.NEXT] = 'nextMode';
  MODE_TEXT[C.modeActions.PREVIOUS] = 'previousMode';
  MODE_TEXT[C.modeActions.UP] = 'modeUp';
  MODE_TEXT[C.modeActions.DOWN] = 'modeDown';
  // A special's text from its contract name: DOUBLECLICK -> specialDoubleclick.
  function specialText(a) {
    for (var name in C.specials)
      if (C.specials[name] === a)
        return t('special' + name.toLowerCase().replace(/(^|_)([a-z])/g, function (m, s, c) { return c.toUpperCase(); }));
    return String(a);
  }
  var MOUSE_TEXT = ['mouseLeft', 'mouseRight', 'mouseMiddle', 'mouseBack', 'mouseForward'];
  function mouseButtonText(n) { return n <= 5 ? t(MOUSE_TEXT[n - 1]) : t('mouseButton', n); }

  function shapeOf(i) {
    var p = state.mouse && state.mouse.profiles[state.activeMode];
    return p && p.buttons[i];
  }
  // The kinds button `i` takes (all of the page's, before a mouse is there).
  function kindsOf(i) {
    var b = shapeOf(i);
    return b ? b.kinds : KINDS.map(function (k) { return k[0]; });
  }

  // What a button newly given a kind does first: [a, b].
  function freshSettings(kind) {
    var caps = state.caps;
    if (kind === KIND.MOUSE) return [1, 0];  // left
    if (kind === KIND.KEY) return [0, 4];  // the A key
    if (kind === KIND.DPI) return [caps.dpiActions[0] || 1, 0];
    if (kind === KIND.MODE) return [caps.modeActions[0] || C.modeActions.NEXT, 0];
    if (kind === KIND.MACRO) return [firstMacroSlot(), 1];  // played once
    if (kind === KIND.SPECIAL) return [caps.specials[0] || C.specials.DOUBLECLICK, 0];
    return [0, 0];
  }

  function options(select, list, value) {
    list.forEach(function (o) { select.add(new Option(o[1], String(o[0]))); });
    select.value = String(value);
    if (select.selectedIndex < 0) select.selectedIndex = 0;
  }

  // What a function the client has no kind for is, in words.
  function otherText(other) {
    if (!other || other.type === 'unknown') return t('otherUnknown');
    if (other.type === 'macro') {
      var steps = (other.events || []).map(function (e) {
        if (e[0] === 'wait') return e[1] + ' ' + t('ms');
        return (e[0] === 'press' ? '↓' : '↑') + (e[1] ? Keys.hidName(e[1]) : '?');
      });
      return t('otherMacro') + ': ' + steps.join(' ');
    }
    if (other.type === 'button') return t('mouseButton', other.value);
    return t('otherKey');
  }

  function renderButtons() { App.keepingFocus($('button-rows'), drawButtons); }

  function drawButtons() {
    var body = $('button-rows');
    body.innerHTML = '';
    MousePicture.select($('buttons-mouse'), state.selectedButton);
    if (!state.profile) return;
    state.profile.buttons.forEach(function (b, i) {
      var tr = document.createElement('tr');
      tr.className = 'requires-device' + (i === state.selectedButton ? ' selected' : '');
      tr.dataset.button = String(i);
      tr.innerHTML = '<td></td><td></td><td class="fn"></td><td></td>';
      tr.children[0].textContent = String(i + 1);
      tr.children[1].textContent = App.buttonName(i);
      var kind = document.createElement('select');
      kind.className = 'button-kind';
      kind.setAttribute('aria-label', t('buttonAction', i + 1));
      var list = KINDS.map(function (k) { return [k[0], t(k[1])]; });
      // What the mouse does now and the page cannot name: shown, kept.
      if (b.kind === KIND.OTHER) list.unshift([KIND.OTHER, t('kindOther')]);
      options(kind, list, b.kind);
      // Kinds this button does not take stay listed, greyed out.
      var takes = kindsOf(i);
      Array.prototype.forEach.call(kind.options, function (o) {
        var k = Number(o.value);
        o.disabled = k !== KIND.OTHER && (takes.indexOf(k) < 0 || (k === KIND.MACRO && !state.caps.macros));
      });
      kind.addEventListener('change', function () {
        var k = Number(kind.value);
        var fresh = freshSettings(k);
        state.profile.buttons[i] = { kind: k, a: fresh[0], b: fresh[1], c: 0 };
        renderButtons();
        commitButton(i);
      });
      tr.querySelector('.fn').appendChild(kind);
      detailControls(b, i).forEach(function (el) { tr.querySelector('.fn').appendChild(el); });
      tr.addEventListener('click', function () {
        if (state.selectedButton === i) return;
        state.selectedButton = i;
        body.querySelectorAll('tr').forEach(function (r) { r.classList.toggle('selected', r === tr); });
        MousePicture.select($('buttons-mouse'), i);
      });
      body.appendChild(tr);
    });
  }

  function commitButton(i) {
    var b = state.profile.buttons[i];
    return App.device.commit({ buttons: [{ index: i, record: [b.kind, b.a, b.b, b.c] }] }, App.buttonName(i));
  }

  function firstMacroSlot() { return state.macros.length ? state.macros[0].slot : 0; }

  function detailControls(b, i) {
    var caps = state.caps;
    var change = function (fields) {
      for (var k in fields) state.profile.buttons[i][k] = fields[k];
      commitButton(i);
    };
    var select = function (list, value, field) {
      var sel = document.createElement('select');
      sel.className = 'button-detail';
      sel.setAttribute('aria-label', t('buttonSetting', i + 1));
      options(sel, list, value);
      sel.addEventListener('change', function () { var f = {}; f[field] = Number(sel.value); change(f); });
      return sel;
    };
    if (b.kind === KIND.OTHER) {
      var what = document.createElement('span');
      what.className = 'other-function';
      what.textContent = otherText(b.other);
      what.title = t('keptAsItIs');
      return [what];
    }
    if (b.kind === KIND.MOUSE) {
      var count = Math.max(5, caps.buttons, b.a);
      var buttons = [];
      for (var n = 1; n <= count; n++) buttons.push([n, mouseButtonText(n)]);
      return [select(buttons, b.a, 'a')];
    }
    if (b.kind === KIND.DPI) {
      var actions = caps.dpiActions.slice();
      if (actions.indexOf(b.a) < 0) actions.push(b.a);
      return [select(actions.map(function (a) { return [a, t(DPI_TEXT[a] || 'kindDpi')]; }), b.a, 'a')];
    }
    if (b.kind === KIND.MODE) {
      var modes = caps.modeTarget ? state.modes.filter(function (m) { return m.index < caps.modes; })
        .map(function (m) { return [m.index, App.modes.modeName(m.index)]; }) : [];
      var moves = caps.modeActions.map(function (a) { return [a, t(MODE_TEXT[a] || 'nextMode')]; });
      return [select(modes.concat(moves), b.a, 'a')];
    }
    if (b.kind === KIND.SPECIAL) {
      var specials = caps.specials.slice();
      if (specials.indexOf(b.a) < 0) specials.push(b.a);
      return [select(specials.map(function (a) { return [a, specialText(a)]; }), b.a, 'a')];
    }
    if (b.kind === KIND.MACRO) {
      var slots = state.macros.map(function (m) { return [m.slot, App.macros.macroLabel(m.slot) + ' (' + (m.slot + 1) + ')']; });
      if (!slots.length) slots = [[0, t('noMacros')]];
      var times = document.createElement('input');
      times.type = 'number';
      times.min = '1';
      times.max = '255';
      times.style.width = '60px';
      times.value = String(b.b || 1);
      times.setAttribute('aria-label', t('buttonRepeat', i + 1));
      times.addEventListener('change', function () { change({ b: Math.max(1, Math.min(255, Number(times.value) || 1)) }); });
      var label = document.createElement('span');
      label.textContent = t('repeat');
      return [select(slots, b.a, 'a'), times, label];
    }
    if (b.kind === KIND.KEY) {
      var key = document.createElement('input');
      key.className = 'keycap';
      key.readOnly = true;
      key.value = Keys.comboName(b.a, b.b);
      key.placeholder = t('pressKeys');
      key.setAttribute('aria-label', t('buttonKey', i + 1));
      key.addEventListener('keydown', function (e) {
        var leave = Keys.leavesKeyField(e);
        if (leave === 'move') return;
        e.preventDefault();
        if (leave === 'cancel') return key.blur();
        var usage = Keys.hidUsage(e.code);
        if (!usage) return;
        key.value = Keys.comboName(Keys.modifierBits(e), usage);
        change({ a: Keys.modifierBits(e), b: usage });
        key.blur();
      });
      return [key];
    }
    return [];
  }

  function setupButtons() {
    MousePicture.render($('buttons-mouse'), function (i) { state.selectedButton = i; renderButtons(); });
    $('buttons-reset').classList.add('requires-device');
    $('buttons-reset').addEventListener('click', function () {
      if (!state.mouse) return;
      var defaults = MouseShape.defaultButtons(state.mouse, state.activeMode, DEFAULT_BUTTONS);
      var parts = [];
      defaults.forEach(function (d, i) {
        if (!d) return;
        state.profile.buttons[i] = d;
        parts.push({ index: i, record: [d.kind, d.a, d.b, d.c] });
      });
      renderButtons();
      App.device.commit({ buttons: parts }, t('restoreDefaults'));
    });
  }

  App.buttons = {
    renderButtons: renderButtons,
    setupButtons: setupButtons
  };
})();
