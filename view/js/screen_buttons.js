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
  var quietly = App.quietly;
  var toast = App.toast;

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

  // A kind the user picked for a button whose function they have not
  // chosen yet: nothing reaches the mouse until they do. It belongs to the
  // settings it was picked on (another mode, a reload drop it).
  var pending = null;  // { index, kind, times, profile }
  function pendingKind(i) {
    return pending && pending.index === i && pending.profile === state.profile ? pending : null;
  }

  // `placeholder`: a first entry "Choose…" that is selected and sends
  // nothing (the function of a kind just picked).
  function options(select, list, value, placeholder) {
    if (placeholder) {
      var none = new Option(t('chooseFunction'), '');
      none.disabled = true;
      select.add(none);
    }
    list.forEach(function (o) { select.add(new Option(o[1], String(o[0]))); });
    select.value = placeholder ? '' : String(value);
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
      var waiting = pendingKind(i);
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
      options(kind, list, waiting ? waiting.kind : b.kind);
      // Kinds this button does not take stay listed, greyed out.
      var takes = kindsOf(i);
      Array.prototype.forEach.call(kind.options, function (o) {
        var k = Number(o.value);
        o.disabled = k !== KIND.OTHER && (takes.indexOf(k) < 0 || (k === KIND.MACRO && !state.caps.macros));
      });
      kind.addEventListener('change', function () {
        var k = Number(kind.value);
        pending = null;
        // Disabled needs no more; any other kind waits for its function.
        if (k === KIND.DISABLED) setButton(i, { kind: k, a: 0, b: 0, c: 0 });
        else if (k !== b.kind) pending = { index: i, kind: k, times: 1, profile: state.profile };
        renderButtons();
      });
      tr.querySelector('.fn').appendChild(kind);
      var shown = waiting ? { kind: waiting.kind, a: -1, b: waiting.kind === KIND.MACRO ? waiting.times : 0, c: 0 } : b;
      detailControls(shown, i, !!waiting).forEach(function (el) { tr.querySelector('.fn').appendChild(el); });
      tr.addEventListener('click', function () {
        if (state.selectedButton === i) return;
        state.selectedButton = i;
        body.querySelectorAll('tr').forEach(function (r) { r.classList.toggle('selected', r === tr); });
        MousePicture.select($('buttons-mouse'), i);
      });
      body.appendChild(tr);
    });
  }

  // Whether some button of `buttons` left-clicks.
  function leftClicks(buttons) {
    return buttons.some(function (b) { return b.kind === KIND.MOUSE && b.a === 1; });
  }

  // Gives button `i` the function `record` on the mouse. A change that
  // leaves no button clicking left (one could not click anything with the
  // mouse any more) is asked about first; a no puts the row back.
  function setButton(i, record) {
    var buttons = state.profile.buttons;
    var after = buttons.map(function (b, n) { return n === i ? record : b; });
    var ask = leftClicks(buttons) && !leftClicks(after)
      ? App.confirmAction(t('confirmNoLeftClick'), t('changeAnyway')) : Promise.resolve(true);
    return ask.then(function (yes) {
      pending = null;
      if (!yes || state.profile.buttons !== buttons) return renderButtons();
      buttons[i] = { kind: record.kind, a: record.a, b: record.b, c: record.c };
      renderButtons();
      return App.device.commit({ buttons: [{ index: i, record: [record.kind, record.a, record.b, record.c] }] },
        App.buttonName(i));
    });
  }

  // `choosing`: the kind was just picked; its controls show "Choose…" and
  // the first choice sets the button.
  function detailControls(b, i, choosing) {
    var caps = state.caps;
    var change = function (fields) {
      var record = { kind: b.kind, a: b.a, b: b.b, c: b.c };
      for (var k in fields) record[k] = fields[k];
      if (choosing && record.a < 0) {  // the times of a macro not chosen yet
        pending.times = record.b;
        return;
      }
      quietly(setButton(i, record));
    };
    var select = function (list, value, field) {
      var sel = document.createElement('select');
      sel.className = 'button-detail';
      sel.setAttribute('aria-label', t('buttonSetting', i + 1));
      options(sel, list, value, choosing && field === 'a');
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
      var count = Math.max(5, caps.buttons, choosing ? 0 : b.a);
      var buttons = [];
      for (var n = 1; n <= count; n++) buttons.push([n, mouseButtonText(n)]);
      return [select(buttons, b.a, 'a')];
    }
    if (b.kind === KIND.DPI) {
      var actions = caps.dpiActions.slice();
      if (!choosing && actions.indexOf(b.a) < 0) actions.push(b.a);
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
      if (!choosing && specials.indexOf(b.a) < 0) specials.push(b.a);
      return [select(specials.map(function (a) { return [a, specialText(a)]; }), b.a, 'a')];
    }
    if (b.kind === KIND.MACRO) {
      var slots = state.macros.map(function (m) { return [m.slot, App.macros.macroLabel(m.slot) + ' (' + (m.slot + 1) + ')']; });
      if (!slots.length) slots = [[0, t('noMacros')]];
      var label = document.createElement('span');
      label.textContent = t('timesPlayed');
      var times = document.createElement('input');
      times.type = 'number';
      times.min = '1';
      times.max = '255';
      times.style.width = '60px';
      times.value = String(b.b || 1);
      times.setAttribute('aria-label', t('buttonRepeat', i + 1));
      times.addEventListener('change', function () { change({ b: Math.max(1, Math.min(255, Number(times.value) || 1)) }); });
      return [select(slots, b.a, 'a'), label, times];
    }
    if (b.kind === KIND.KEY) {
      var key = document.createElement('input');
      key.className = 'keycap';
      key.readOnly = true;
      key.value = choosing ? '' : Keys.comboName(b.a, b.b);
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
        change({ kind: KIND.KEY, a: Keys.modifierBits(e), b: usage, c: 0 });
        key.blur();
      });
      return [key];
    }
    return [];
  }

  // Puts `records` (null: left as it is) on the buttons in one change.
  // What the page has no kind for cannot be written: it stays whatever the
  // mouse made of it.
  function putButtons(records) {
    var parts = [];
    pending = null;
    records.forEach(function (r, i) {
      if (!r || r.kind === KIND.OTHER || i >= state.profile.buttons.length) return;
      state.profile.buttons[i] = { kind: r.kind, a: r.a, b: r.b, c: r.c };
      parts.push({ index: i, record: [r.kind, r.a, r.b, r.c] });
    });
    renderButtons();
    return App.device.commit({ buttons: parts }, t('restoreDefaults'));
  }

  function setupButtons() {
    MousePicture.render($('buttons-mouse'), function (i) { state.selectedButton = i; renderButtons(); });
    $('buttons-reset').classList.add('requires-device');
    // Every button back to its default, with an Undo that puts back what
    // each did before (all but a function the page has no kind for, which
    // it cannot write).
    $('buttons-reset').addEventListener('click', function () {
      if (!state.mouse) return;
      var defaults = MouseShape.defaultButtons(state.mouse, state.activeMode, DEFAULT_BUTTONS);
      var before = state.profile.buttons.map(function (b) { return { kind: b.kind, a: b.a, b: b.b, c: b.c, other: b.other }; });
      var changed = defaults.filter(function (d, i) {
        var b = before[i];
        return d && (d.kind !== b.kind || d.a !== b.a || d.b !== b.b || d.c !== b.c);
      });
      if (!changed.length) return toast(t('buttonsAlreadyDefault'), 'ok');
      quietly(putButtons(defaults).then(function () {
        toast(t('buttonsRestored'), 'ok', { undo: function () { quietly(putButtons(before)); } });
      }));
    });
  }

  App.buttons = {
    renderButtons: renderButtons,
    setupButtons: setupButtons
  };
})();
