// The buttons screen: what each of the mouse's buttons does.
(function () {
  'use strict';
  var state = App.state;
  var t = App.t;
  var $ = App.$;
  var DEFAULT_BUTTONS = App.DEFAULT_BUTTONS;

  var KIND = DeviceMap.BUTTON_KIND;
  // The kinds in the order the list shows them, with their text.
  var KINDS = [[KIND.DISABLED, 'kindDisabled'], [KIND.MOUSE, 'kindMouse'], [KIND.KEY, 'kindKey'],
    [KIND.DPI, 'kindDpi'], [KIND.MODE, 'kindMode'], [KIND.MACRO, 'kindMacro']];
  var NEXT_MODE = 255;
  // What a button newly given a kind does first: [a, b].
  function freshSettings(kind) {
    if (kind === KIND.MOUSE) return [1, 0];  // left
    if (kind === KIND.KEY) return [0, 4];  // the A key
    if (kind === KIND.DPI) return [1, 0];  // DPI up
    if (kind === KIND.MODE) return [NEXT_MODE, 0];
    if (kind === KIND.MACRO) return [firstMacroSlot(), 1];  // played once
    return [0, 0];
  }

  function options(select, list, value) {
    list.forEach(function (o) { select.add(new Option(o[1], String(o[0]))); });
    select.value = String(value);
    if (select.selectedIndex < 0) select.selectedIndex = 0;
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
      tr.children[1].textContent = t('btn' + i);
      var kind = document.createElement('select');
      kind.className = 'button-kind';
      kind.setAttribute('aria-label', t('buttonAction', i + 1));
      options(kind, KINDS.map(function (k) { return [k[0], t(k[1])]; }), b.kind);
      // Kinds and buttons this mouse does not have stay listed, greyed out.
      var caps = state.caps;
      Array.prototype.forEach.call(kind.options, function (o) {
        var k = Number(o.value);
        o.disabled = (k === KIND.KEY && !caps.keys) || (k === KIND.MACRO && !caps.macros);
      });
      if (i >= caps.buttons) {
        tr.classList.add('unavailable');
        App.unavailable(kind, true);
      }
      kind.addEventListener('change', function () {
        var k = Number(kind.value);
        var fresh = freshSettings(k);
        state.profile.buttons[i] = { kind: k, a: fresh[0], b: fresh[1], c: 0 };
        renderButtons();
        App.device.commit(DeviceMap.PROP.BUTTONS);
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

  function firstMacroSlot() { return state.macros.length ? state.macros[0].slot : 0; }

  function detailControls(b, i) {
    var change = function (fields) {
      for (var k in fields) state.profile.buttons[i][k] = fields[k];
      App.device.commit(DeviceMap.PROP.BUTTONS);
    };
    var select = function (list, value, field) {
      var sel = document.createElement('select');
      sel.className = 'button-detail';
      sel.setAttribute('aria-label', t('buttonSetting', i + 1));
      options(sel, list, value);
      sel.addEventListener('change', function () { var f = {}; f[field] = Number(sel.value); change(f); });
      return sel;
    };
    if (b.kind === KIND.MOUSE)
      return [select([[1, t('mouseLeft')], [2, t('mouseRight')], [3, t('mouseMiddle')], [4, t('mouseBack')], [5, t('mouseForward')]], b.a, 'a')];
    if (b.kind === KIND.DPI) return [select([[1, t('dpiUp')], [2, t('dpiDown')], [3, t('dpiCycle')]], b.a, 'a')];
    if (b.kind === KIND.MODE) {
      var modes = state.modes.map(function (m) { return [m.index, App.modes.modeName(m.index)]; });
      var modeSelect = select(modes.concat([[NEXT_MODE, t('nextMode')]]), b.a, 'a');
      Array.prototype.forEach.call(modeSelect.options, function (o) {
        var m = Number(o.value);
        o.disabled = m !== NEXT_MODE && (!state.caps.modeTarget || m >= state.caps.modes);
      });
      return [modeSelect];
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
      state.profile.buttons = DEFAULT_BUTTONS.map(function (b) { return { kind: b.kind, a: b.a, b: b.b, c: b.c }; });
      renderButtons();
      App.device.commit(DeviceMap.PROP.BUTTONS);
    });
  }

  App.buttons = {
    renderButtons: renderButtons,
    setupButtons: setupButtons
  };
})();
