// The mouse configuration application: screens, their state, and what each
// control does on the mouse, in the profile documents and in the client.
(function () {
  'use strict';
  var t = function (key) { return I18n.t(key); };
  var $ = function (id) { return document.getElementById(id); };

  var DEFAULT_BUTTONS = [
    { kind: 1, a: 1, b: 0, c: 0 }, { kind: 1, a: 2, b: 0, c: 0 }, { kind: 1, a: 3, b: 0, c: 0 }, { kind: 1, a: 4, b: 0, c: 0 },
    { kind: 1, a: 5, b: 0, c: 0 }, { kind: 3, a: 1, b: 0, c: 0 }, { kind: 3, a: 2, b: 0, c: 0 }, { kind: 4, a: 255, b: 0, c: 0 }
  ];

  var state = {
    conf: {},
    devices: [], device: null, dev: null,
    maxDpi: 26000,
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
    maximized: false
  };

  // ---- feedback ----------------------------------------------------------

  function toast(text, kind) {
    var el = document.createElement('div');
    el.className = 'toast ' + (kind || '');
    el.textContent = text;
    $('toasts').appendChild(el);
    setTimeout(function () { el.remove(); }, kind === 'error' ? 6000 : 3000);
  }
  Native.setErrorHandler(function (error) {
    toast(t('failed') + ': ' + error.funcname + ' — ' + error.message, 'error');
  });
  // A failure is already shown; the promise chain just stops.
  function quietly(promise) { return promise.catch(function () {}); }

  // ---- title bar and window ----------------------------------------------

  function setupTitleBar() {
    var drag = null, sending = false, dx = 0, dy = 0;
    function flush() {
      if (sending || (dx === 0 && dy === 0)) return;
      sending = true;
      var x = dx, y = dy;
      dx = dy = 0;
      Native.moveWindow(x, y, window.innerWidth, window.innerHeight)
        .then(function () { sending = false; flush(); }, function () { sending = false; });
    }
    $('drag-area').addEventListener('mousedown', function (e) {
      if (e.button === 0 && !state.maximized) drag = { x: e.screenX, y: e.screenY };
    });
    window.addEventListener('mousemove', function (e) {
      if (!drag) return;
      dx += e.screenX - drag.x;
      dy += e.screenY - drag.y;
      drag = { x: e.screenX, y: e.screenY };
      flush();
    });
    window.addEventListener('mouseup', function () { drag = null; });
    $('drag-area').addEventListener('dblclick', toggleMaximize);
    $('btn-minimize').addEventListener('click', function () { quietly(Native.minimize()); });
    $('btn-maximize').addEventListener('click', toggleMaximize);
    // The client writes every pending document before it hides or quits.
    $('btn-close').addEventListener('click', function () { quietly(Native.call('closeApp')); });
  }
  function toggleMaximize() {
    state.maximized = !state.maximized;
    if (state.maximized) Native.maximize(); else Native.restore();
    $('btn-maximize').innerHTML = state.maximized ? '&#x2750;' : '&#x25A1;';
    $('btn-maximize').title = t(state.maximized ? 'restore' : 'maximize');
  }

  function setupNavigation() {
    document.querySelectorAll('#nav button[data-screen]').forEach(function (button) {
      button.addEventListener('click', function () { showScreen(button.dataset.screen); });
    });
  }
  function showScreen(name) {
    document.querySelectorAll('#nav button[data-screen]').forEach(function (b) { b.classList.toggle('active', b.dataset.screen === name); });
    document.querySelectorAll('.screen').forEach(function (s) { s.classList.toggle('active', s.id === 'screen-' + name); });
    if (name === 'macros' && state.dev) refreshMacroSlots();
  }

  // ---- devices -----------------------------------------------------------

  function refreshDevices() {
    return Native.call('getDevicesList').then(function (text) {
      var list = JSON.parse(text || '[]');
      var before = state.device ? state.device.HardwareID : null;
      state.devices = list;
      var keep = list.filter(function (d) { return d.HardwareID === before; })[0];
      var device = keep || list[0] || null;
      var changed = (device ? device.HardwareID : null) !== before;
      state.device = device;
      state.dev = device ? DeviceMap.on(device) : null;
      renderDevices();
      if (changed) {
        if (device && before === null && state.loaded) toast(t('deviceConnected'), 'ok');
        if (!device && before !== null) toast(t('deviceRemoved'));
        return device ? loadFromDevice() : renderAll();
      }
    });
  }

  function renderDevices() {
    var has = !!state.device;
    document.body.classList.toggle('no-device', !has);
    $('no-device').hidden = has;
    $('device-live').hidden = !has;
    document.querySelectorAll('.needs-device-note').forEach(function (n) { n.hidden = has; });
    var list = $('device-list');
    list.innerHTML = '';
    state.devices.forEach(function (d) {
      var card = document.createElement('div');
      card.className = 'card device-card' + (state.device && d.HardwareID === state.device.HardwareID ? ' selected' : '');
      card.dataset.hardwareId = d.HardwareID;
      var name = (I18n.language() === 'zh' && d.productCN) || d.productName || d.DeviceID;
      card.innerHTML = '<h3></h3><div class="desc"></div><dl></dl>';
      card.querySelector('h3').textContent = name;
      card.querySelector('.desc').textContent = d.description || '';
      var dl = card.querySelector('dl');
      [['product', d.DeviceID], ['firmware', d.Version], ['serial', d.SN], ['hardwareId', d.HardwareID], ['devicePath', d.DevicePath]]
        .forEach(function (row) {
          var dt = document.createElement('dt'), dd = document.createElement('dd');
          dt.textContent = t(row[0]);
          dd.textContent = row[1] || '–';
          dl.appendChild(dt);
          dl.appendChild(dd);
        });
      card.addEventListener('click', function () {
        if (state.device && state.device.HardwareID === d.HardwareID) return;
        state.device = d;
        state.dev = DeviceMap.on(d);
        renderDevices();
        quietly(loadFromDevice());
      });
      list.appendChild(card);
    });
  }

  function onDeviceData(hex) {
    var b = [];
    for (var i = 0; i < 16; i += 2) b.push(parseInt(hex.substr(i, 2), 16));
    var s16 = function (lo, hi) { var v = lo | (hi << 8); return v >= 0x8000 ? v - 0x10000 : v; };
    var x = s16(b[2], b[3]), y = s16(b[4], b[5]);
    var wheel = b[6] >= 0x80 ? b[6] - 0x100 : b[6];
    $('live-raw').textContent = hex;
    var pressed = [];
    for (var bit = 0; bit < 8; bit++) if (b[1] & (1 << bit)) pressed.push(bit + 1);
    $('live-buttons').textContent = pressed.length ? pressed.join(' ') : '–';
    $('live-motion').textContent = x + ', ' + y;
    $('live-wheel').textContent = String(wheel);
    $('live-stage').textContent = String(b[7] + 1);
    var dot = $('live-dot');
    dot.style.left = Math.max(0, Math.min(100, 50 + x / 4)) + '%';
    dot.style.top = Math.max(0, Math.min(100, 50 + y / 4)) + '%';
  }

  // The mouse holds the active mode's settings: it is read, and the mode's
  // document follows it when something else changed the mouse.
  function loadFromDevice() {
    var dev = state.dev, P = DeviceMap.PROP, S = DeviceMap.SIZE;
    return Promise.all([
      dev.readProp(P.INFO, S.INFO), dev.readProp(P.MODE, S.MODE), dev.readProp(P.DPI, S.DPI),
      dev.readProp(P.RATE, S.RATE), dev.readProp(P.LIFT, S.LIFT), dev.readProp(P.BUTTONS, S.BUTTONS)
    ]).then(function (r) {
      state.maxDpi = ((r[0][5] | (r[0][6] << 8)) * 100) || 26000;
      var mode = Math.min(r[1][0] || 0, DeviceMap.MODES - 1);
      var s = DeviceMap.decodeDpi(r[2], {});
      s.rate = r[3][0] || 4;
      s.lift = r[4][0] || 1;
      s.buttons = DeviceMap.decodeButtons(r[5]);
      state.activeMode = mode;
      if (state.programMode === null) state.userMode = mode;
      return Profiles.readProfile(mode).then(function (doc) {
        s.name = doc.name;
        state.profile = s;
        if (!sameSettings(doc, s)) return quietly(Profiles.writeProfile(mode, s));
      });
    }).then(renderAll);
  }

  function sameSettings(a, b) {
    return JSON.stringify(DeviceMap.encodeModeBlock(a)) === JSON.stringify(DeviceMap.encodeModeBlock(b));
  }

  // Writes the active mode's settings: the changed property, the mode's
  // block in the mouse's memory, and the mode's document.
  function commit(prop) {
    var s = state.profile, dev = state.dev, P = DeviceMap.PROP;
    if (!dev) return Promise.resolve();
    var write;
    if (prop === P.DPI) write = dev.writeProp(P.DPI, DeviceMap.encodeDpi(s));
    else if (prop === P.RATE) write = dev.writeProp(P.RATE, [s.rate]);
    else if (prop === P.LIFT) write = dev.writeProp(P.LIFT, [s.lift]);
    else write = dev.writeProp(P.BUTTONS, DeviceMap.encodeButtons(s.buttons));
    return quietly(write
      .then(function () { return dev.write(state.activeMode * DeviceMap.MODE_BLOCK, DeviceMap.encodeModeBlock(s)); })
      .then(function () { return Profiles.writeProfile(state.activeMode, s); })
      .catch(function (e) { return loadFromDevice().then(function () { throw e; }); }));
  }

  // Puts mode `mode` on the mouse: its document's settings, then the switch.
  function switchMode(mode, why) {
    if (!state.dev) return Promise.resolve();
    var dev = state.dev, P = DeviceMap.PROP;
    return quietly(Profiles.readProfile(mode).then(function (s) {
      return dev.writeProp(P.DPI, DeviceMap.encodeDpi(s))
        .then(function () { return dev.writeProp(P.RATE, [s.rate]); })
        .then(function () { return dev.writeProp(P.LIFT, [s.lift]); })
        .then(function () { return dev.writeProp(P.BUTTONS, DeviceMap.encodeButtons(s.buttons)); })
        .then(function () { return dev.write(mode * DeviceMap.MODE_BLOCK, DeviceMap.encodeModeBlock(s)); })
        .then(function () { return dev.notify(1, mode); })
        .then(function () {
          state.activeMode = mode;
          state.profile = s;
          renderAll();
          toast(t('switchedTo') + ' ' + modeName(mode) + (why ? ' (' + why + ')' : ''), 'ok');
          return Profiles.modify(Profiles.CONFIGURATION, '/conf/modeSetting', { current: mode });
        });
    }));
  }

  // ---- performance ---------------------------------------------------------

  function renderPerformance() {
    var s = state.profile;
    $('dpi-range').textContent = s ? '(100 – ' + state.maxDpi + ')' : '';
    var count = $('dpi-count');
    count.innerHTML = '';
    for (var n = 1; n <= DeviceMap.MAX_STAGES; n++) count.add(new Option(String(n), String(n)));
    var box = $('dpi-stages');
    box.innerHTML = '';
    if (!s) return;
    count.value = String(s.dpiCount);
    $('report-rate').value = String(s.rate);
    $('lift-off').value = String(s.lift);
    for (var i = 0; i < s.dpiCount; i++) box.appendChild(stageRow(i));
  }

  function stageRow(i) {
    var s = state.profile, st = s.stages[i];
    var row = document.createElement('div');
    row.className = 'dpi-stage requires-device' + (i === s.dpiActive ? ' active' : '');
    row.dataset.index = String(i);
    row.innerHTML = '<span class="stage-no"></span><input type="range" step="50" min="100">' +
      '<input class="dpi-value" type="number" step="50" min="100"><input type="color">' +
      '<button class="secondary use-stage"></button>';
    row.querySelector('.stage-no').textContent = String(i + 1);
    var range = row.querySelector('input[type=range]'), value = row.querySelector('.dpi-value');
    range.max = value.max = String(state.maxDpi);
    range.value = value.value = String(st.dpi);
    row.querySelector('input[type=color]').value = st.color;
    var use = row.querySelector('.use-stage');
    use.textContent = i === s.dpiActive ? t('activeStage') : t('setActive');
    use.disabled = i === s.dpiActive;
    range.addEventListener('input', function () { value.value = range.value; });
    var setDpi = function (v) {
      var dpi = Math.max(100, Math.min(state.maxDpi, Math.round((Number(v) || 100) / 50) * 50));
      range.value = value.value = String(dpi);
      if (dpi === st.dpi) return;
      st.dpi = dpi;
      commit(DeviceMap.PROP.DPI);
    };
    range.addEventListener('change', function () { setDpi(range.value); });
    value.addEventListener('change', function () { setDpi(value.value); });
    row.querySelector('input[type=color]').addEventListener('change', function (e) {
      st.color = e.target.value;
      commit(DeviceMap.PROP.DPI);
    });
    use.addEventListener('click', function () {
      s.dpiActive = i;
      renderPerformance();
      commit(DeviceMap.PROP.DPI);
    });
    return row;
  }

  function setupPerformance() {
    $('dpi-count').addEventListener('change', function (e) {
      var s = state.profile;
      s.dpiCount = Number(e.target.value);
      if (s.dpiActive >= s.dpiCount) s.dpiActive = s.dpiCount - 1;
      renderPerformance();
      commit(DeviceMap.PROP.DPI);
    });
    $('report-rate').addEventListener('change', function (e) {
      state.profile.rate = Number(e.target.value);
      commit(DeviceMap.PROP.RATE);
    });
    $('lift-off').addEventListener('change', function (e) {
      state.profile.lift = Number(e.target.value);
      commit(DeviceMap.PROP.LIFT);
    });
    ['dpi-count', 'report-rate', 'lift-off'].forEach(function (id) { $(id).classList.add('requires-device'); });
    MousePicture.render($('perf-mouse'), function (i) { state.selectedButton = i; showScreen('buttons'); renderButtons(); });
  }

  // ---- buttons -------------------------------------------------------------

  var KINDS = [[0, 'kindDisabled'], [1, 'kindMouse'], [2, 'kindKey'], [3, 'kindDpi'], [4, 'kindMode'], [5, 'kindMacro']];

  function options(select, list, value) {
    list.forEach(function (o) { select.add(new Option(o[1], String(o[0]))); });
    select.value = String(value);
    if (select.selectedIndex < 0) select.selectedIndex = 0;
  }

  function renderButtons() {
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
      options(kind, KINDS.map(function (k) { return [k[0], t(k[1])]; }), b.kind);
      kind.addEventListener('change', function () {
        var k = Number(kind.value);
        var fresh = { 0: [0, 0], 1: [1, 0], 2: [0, 4], 3: [1, 0], 4: [255, 0], 5: [firstMacroSlot(), 1] }[k];
        state.profile.buttons[i] = { kind: k, a: fresh[0], b: fresh[1], c: 0 };
        renderButtons();
        commit(DeviceMap.PROP.BUTTONS);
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
      commit(DeviceMap.PROP.BUTTONS);
    };
    var select = function (list, value, field) {
      var sel = document.createElement('select');
      sel.className = 'button-detail';
      options(sel, list, value);
      sel.addEventListener('change', function () { var f = {}; f[field] = Number(sel.value); change(f); });
      return sel;
    };
    if (b.kind === 1)
      return [select([[1, t('mouseLeft')], [2, t('mouseRight')], [3, t('mouseMiddle')], [4, t('mouseBack')], [5, t('mouseForward')]], b.a, 'a')];
    if (b.kind === 3) return [select([[1, t('dpiUp')], [2, t('dpiDown')], [3, t('dpiCycle')]], b.a, 'a')];
    if (b.kind === 4) {
      var modes = state.modes.map(function (m) { return [m.index, modeName(m.index)]; });
      return [select(modes.concat([[255, t('nextMode')]]), b.a, 'a')];
    }
    if (b.kind === 5) {
      var slots = state.macros.map(function (m) { return [m.slot, m.name + ' (' + (m.slot + 1) + ')']; });
      if (!slots.length) slots = [[0, t('noMacros')]];
      var times = document.createElement('input');
      times.type = 'number';
      times.min = '1';
      times.max = '255';
      times.style.width = '60px';
      times.value = String(b.b || 1);
      times.addEventListener('change', function () { change({ b: Math.max(1, Math.min(255, Number(times.value) || 1)) }); });
      var label = document.createElement('span');
      label.textContent = t('repeat');
      return [select(slots, b.a, 'a'), times, label];
    }
    if (b.kind === 2) {
      var key = document.createElement('input');
      key.className = 'keycap';
      key.readOnly = true;
      key.value = Keys.comboName(b.a, b.b);
      key.placeholder = t('pressKeys');
      key.addEventListener('keydown', function (e) {
        e.preventDefault();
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
      commit(DeviceMap.PROP.BUTTONS);
    });
  }

  // ---- macros --------------------------------------------------------------

  function loadMacroNames() {
    return Profiles.query(Profiles.MACROS, '/macros/macro').then(function (nodes) {
      state.macros = nodes.map(function (n) { return { slot: Number(n.getAttribute('slot')), name: n.getAttribute('name').trim() }; })
        .sort(function (a, b) { return a.slot - b.slot; });
    });
  }

  // Which slots of the mouse hold something.
  function refreshMacroSlots() {
    var dev = state.dev, checks = [];
    for (var slot = 0; slot < DeviceMap.MACRO_SLOTS; slot++)
      checks.push(dev.isEmpty(DeviceMap.macroAddress(slot), DeviceMap.MACRO_SLOT_SIZE));
    return quietly(Promise.all(checks).then(function (empty) {
      state.usedSlots = [];
      empty.forEach(function (e, slot) { if (!e) state.usedSlots.push(slot); });
      renderMacros();
    }));
  }

  function macroLabel(slot) {
    var named = state.macros.filter(function (m) { return m.slot === slot; })[0];
    return named ? named.name : t('untitled') + ' ' + (slot + 1);
  }

  function renderMacros() {
    var list = $('macro-list');
    list.innerHTML = '';
    var slots = state.usedSlots.slice();
    state.macros.forEach(function (m) { if (slots.indexOf(m.slot) < 0) slots.push(m.slot); });
    slots.sort(function (a, b) { return a - b; });
    if (!slots.length) {
      var li = document.createElement('li');
      li.textContent = t('noMacros');
      list.appendChild(li);
    }
    slots.forEach(function (slot) {
      var li = document.createElement('li');
      li.className = 'macro-entry' + (slot === state.editor.slot ? ' selected' : '');
      li.dataset.slot = String(slot);
      li.innerHTML = '<span class="name"></span><span class="slot"></span>';
      li.querySelector('.name').textContent = macroLabel(slot);
      li.querySelector('.slot').textContent = '#' + (slot + 1);
      li.addEventListener('click', function () { openMacro(slot); });
      list.appendChild(li);
    });
    var slotSelect = $('macro-slot');
    slotSelect.innerHTML = '';
    for (var s = 0; s < DeviceMap.MACRO_SLOTS; s++)
      slotSelect.add(new Option('#' + (s + 1) + (slots.indexOf(s) < 0 ? ' (' + t('emptySlot') + ')' : ''), String(s)));
    slotSelect.value = String(state.editor.slot);
    $('macro-name').value = state.editor.name;
    renderMacroItems();
  }

  function renderMacroItems() {
    var ol = $('macro-items');
    ol.innerHTML = '';
    state.editor.items.forEach(function (it, i) {
      var li = document.createElement('li');
      li.className = 'macro-item';
      if (it.kind === 'delay') {
        li.innerHTML = '<span></span> <input type="number" min="0" max="65535"> <span></span>';
        li.children[0].textContent = t('delay');
        li.children[1].value = String(it.ms);
        li.children[2].textContent = t('ms');
        li.children[1].addEventListener('change', function (e) {
          it.ms = Math.max(0, Math.min(65535, Number(e.target.value) || 0));
          e.target.value = String(it.ms);
        });
      } else {
        li.innerHTML = '<span></span> <b></b>';
        li.children[0].className = it.kind === 'down' ? 'kind-down' : 'kind-up';
        li.children[0].textContent = it.kind === 'down' ? '↓ ' + t('keyDown') : '↑ ' + t('keyUp');
        li.children[1].textContent = Keys.vkName(it.vk) + (it.ext ? ' ⁺' : '');
      }
      var del = document.createElement('button');
      del.textContent = '✕';
      del.title = t('deleteMacro');
      del.addEventListener('click', function () { state.editor.items.splice(i, 1); renderMacroItems(); });
      li.appendChild(del);
      ol.appendChild(li);
    });
    ol.scrollTop = ol.scrollHeight;
    $('macro-record').disabled = state.editor.recording;
    $('macro-stop').disabled = !state.editor.recording;
    $('record-state').textContent = state.editor.recording ? t('recording') : '';
  }

  function openMacro(slot) {
    state.editor.slot = slot;
    state.editor.name = macroLabel(slot);
    state.editor.items = [];
    return quietly(state.dev.read(DeviceMap.macroAddress(slot), DeviceMap.MACRO_SLOT_SIZE).then(function (bytes) {
      state.editor.items = DeviceMap.decodeMacro(bytes) || [];
      renderMacros();
    }));
  }

  function onMacroItem(kind, value, code, extended) {
    if (!state.editor.recording) return;
    if (kind === '2') state.editor.items.push({ kind: 'delay', ms: Number(value) });
    else state.editor.items.push({ kind: value === '1' ? 'down' : 'up', vk: Number(code), ext: extended === '1' });
    renderMacroItems();
  }

  function stopRecording() {
    if (!state.editor.recording) return Promise.resolve();
    state.editor.recording = false;
    renderMacroItems();
    return quietly(Native.call('stopRecord'));
  }

  function saveMacro() {
    var ed = state.editor, dev = state.dev;
    ed.name = ($('macro-name').value || '').trim() || macroLabel(ed.slot);
    ed.slot = Number($('macro-slot').value);
    if (!ed.items.length) return toast(t('macroEmpty'), 'error');
    if (!DeviceMap.macroFits(ed.items)) return toast(t('macroTooLong'), 'error');
    var address = DeviceMap.macroAddress(ed.slot);
    return quietly(stopRecording()
      .then(function () { return dev.clean(address, DeviceMap.MACRO_SLOT_SIZE); })
      .then(function () { return dev.writeMacro(address, DeviceMap.encodeMacro(ed.items)); })
      .then(function (written) {
        if (!written) throw new Error('slot ' + (ed.slot + 1) + ' in use');
        return Profiles.remove(Profiles.MACROS, '/macros/macro[@slot="' + ed.slot + '"]');
      })
      .then(function () { return Profiles.add(Profiles.MACROS, '/macros', 'macro', { slot: ed.slot, name: ed.name }); })
      .then(Profiles.save)
      .then(loadMacroNames)
      .then(function () {
        if (state.usedSlots.indexOf(ed.slot) < 0) state.usedSlots.push(ed.slot);
        renderMacros();
        renderButtons();
        toast(t('macroSaved'), 'ok');
      }));
  }

  function deleteMacro() {
    var slot = Number($('macro-slot').value);
    return quietly(state.dev.clean(DeviceMap.macroAddress(slot), DeviceMap.MACRO_SLOT_SIZE)
      .then(function () { return Profiles.remove(Profiles.MACROS, '/macros/macro[@slot="' + slot + '"]'); })
      .then(Profiles.save)
      .then(loadMacroNames)
      .then(function () {
        state.usedSlots = state.usedSlots.filter(function (s) { return s !== slot; });
        state.editor.items = [];
        renderMacros();
        toast(t('macroDeleted'), 'ok');
      }));
  }

  function setupMacros() {
    $('macro-new').addEventListener('click', function () {
      var used = state.usedSlots.concat(state.macros.map(function (m) { return m.slot; }));
      var slot = 0;
      while (used.indexOf(slot) >= 0 && slot < DeviceMap.MACRO_SLOTS - 1) slot++;
      state.editor = { slot: slot, name: t('untitled') + ' ' + (slot + 1), items: [], recording: false };
      renderMacros();
    });
    $('macro-record').addEventListener('click', function () {
      // Keys typed now must not click the focused button.
      document.activeElement.blur();
      state.editor.recording = true;
      renderMacroItems();
      quietly(Native.call('startRecord')).then(function () { document.activeElement.blur(); });
    });
    $('macro-stop').addEventListener('click', stopRecording);
    $('macro-clear').addEventListener('click', function () { state.editor.items = []; renderMacroItems(); });
    $('macro-save').addEventListener('click', saveMacro);
    $('macro-delete').addEventListener('click', deleteMacro);
    $('macro-slot').addEventListener('change', function (e) { openMacro(Number(e.target.value)); });
    ['macro-new', 'macro-record', 'macro-save', 'macro-delete'].forEach(function (id) { $(id).classList.add('requires-device'); });
  }

  // ---- modes ---------------------------------------------------------------

  function modeName(index) {
    var m = state.modes.filter(function (x) { return x.index === index; })[0];
    // The shipped names follow the language; a name the user gave stays.
    if (!m || !m.name || /^Mode \d+$/.test(m.name)) return t('mode') + ' ' + (index + 1);
    return m.name;
  }

  function loadConfiguration() {
    return Profiles.query(Profiles.CONFIGURATION, '/conf').then(function (nodes) {
      var conf = nodes[0];
      state.modes = Array.prototype.map.call(conf.querySelectorAll('modeSetting > modes > mode'), function (m) {
        return { index: Number(m.getAttribute('index')), name: m.getAttribute('name') || '', bindingProcess: m.getAttribute('bindingProcess') || '' };
      });
      var sys = conf.querySelector('system');
      if (sys) state.system = { speed: Number(sys.getAttribute('speed')), lines: Number(sys.getAttribute('lines')), doubleClick: Number(sys.getAttribute('doubleClick')) };
    });
  }

  function renderModes() {
    var box = $('mode-cards');
    box.innerHTML = '';
    state.modes.forEach(function (m) {
      var card = document.createElement('div');
      card.className = 'card mode-card' + (m.index === state.activeMode ? ' selected' : '');
      card.dataset.mode = String(m.index);
      card.innerHTML = '<h3><span class="name"></span><span class="active-tag"></span></h3>' +
        '<div class="label bound-label"></div><div class="binding"></div>' +
        '<div class="row"><button class="activate requires-device"></button><button class="bind secondary"></button>' +
        '<button class="unbind secondary"></button></div>' +
        '<div class="row"><button class="export secondary"></button><button class="import secondary"></button>' +
        '<button class="reset secondary"></button></div>';
      card.querySelector('.name').textContent = modeName(m.index);
      card.querySelector('.active-tag').textContent = m.index === state.activeMode ? '● ' + t('active') : '';
      card.querySelector('.bound-label').textContent = m.bindingProcess ? t('boundTo') : t('notBound');
      card.querySelector('.binding').textContent = m.bindingProcess;
      var buttons = { activate: 'activate', bind: 'chooseProgram', unbind: 'unbind', export: 'exportProfile', import: 'importProfile', reset: 'resetProfile' };
      for (var cls in buttons) card.querySelector('.' + cls).textContent = t(buttons[cls]);
      card.querySelector('.activate').disabled = m.index === state.activeMode;
      card.querySelector('.unbind').disabled = !m.bindingProcess;
      card.querySelector('.activate').addEventListener('click', function () {
        state.userMode = m.index;
        state.programMode = null;
        switchMode(m.index);
      });
      card.querySelector('.bind').addEventListener('click', function () {
        quietly(Native.call('openFileDialogExe').then(function (path) { return bindProgram(m, path); }));
      });
      card.querySelector('.unbind').addEventListener('click', function () { quietly(bindProgram(m, '')); });
      card.querySelector('.export').addEventListener('click', function () {
        quietly(Native.call('saveFileDialog').then(function (file) {
          if (!/\.pfd$/i.test(file)) file += '.pfd';
          return Profiles.exportTo(m.index, file);
        }).then(function () { toast(t('exported'), 'ok'); }));
      });
      card.querySelector('.import').addEventListener('click', function () {
        quietly(Native.call('openFileDialog').then(function (file) { return Profiles.importFrom(m.index, file); })
          .then(function () { toast(t('imported'), 'ok'); return afterProfileReplaced(m.index); }));
      });
      card.querySelector('.reset').addEventListener('click', function () {
        quietly(Profiles.reset(m.index).then(function () { toast(t('resetDone'), 'ok'); return afterProfileReplaced(m.index); }));
      });
      box.appendChild(card);
    });
    $('mode-badge').textContent = t('mode') + ': ' + modeName(state.activeMode);
  }

  // A whole profile document was replaced: the mouse follows when it is the active mode.
  function afterProfileReplaced(mode) {
    if (mode === state.activeMode && state.dev) return switchMode(mode);
    renderAll();
  }

  // The process monitor reads the bindings when the configuration changes.
  function bindProgram(m, path) {
    return Profiles.modify(Profiles.CONFIGURATION, '/conf/modeSetting/modes/mode[@index="' + m.index + '"]', { bindingProcess: path })
      .then(function () { return Native.call('confChanged'); })
      .then(function () { m.bindingProcess = path; renderModes(); });
  }

  function onProcessChanged(index, running) {
    var mode = Number(index);
    if (running) {
      if (state.programMode === null) state.userMode = state.activeMode;
      state.programMode = mode;
      if (mode !== state.activeMode) switchMode(mode, t('programStarted'));
    } else if (state.programMode === mode) {
      state.programMode = null;
      if (state.userMode !== state.activeMode) switchMode(state.userMode, t('programStopped'));
    }
  }

  // ---- system mouse --------------------------------------------------------

  function doubleClickMs(position) { return 970 - 70 * position; }

  function renderSystem() {
    var s = state.system;
    $('pointer-speed').value = String(s.speed);
    $('pointer-speed-value').textContent = String(s.speed);
    $('wheel-lines').value = String(s.lines);
    $('wheel-lines-value').textContent = String(s.lines);
    $('double-click').value = String(s.doubleClick);
    $('double-click-value').textContent = doubleClickMs(s.doubleClick) + ' ms';
  }

  function setupSystem() {
    var controls = [
      ['pointer-speed', 'modifyMouseSpeed', 'speednum', 'speed'],
      ['wheel-lines', 'modifyMouseScrollLines', 'linenum', 'lines'],
      ['double-click', 'modifyMouseDoubleClick', 'position', 'doubleClick']
    ];
    controls.forEach(function (c) {
      var input = $(c[0]);
      input.addEventListener('input', function () {
        $(c[0] + '-value').textContent = c[3] === 'doubleClick' ? doubleClickMs(Number(input.value)) + ' ms' : input.value;
      });
      input.addEventListener('change', function () {
        var params = {};
        params[c[2]] = Number(input.value);
        quietly(Native.call(c[1], params).then(function () {
          state.system[c[3]] = Number(input.value);
          renderSystem();
          var attrs = {};
          attrs[c[3]] = input.value;
          return Profiles.modify(Profiles.CONFIGURATION, '/conf/system', attrs);
        }).catch(function (e) { renderSystem(); throw e; }));
      });
    });
    // Saving profile edits resets the system's double-click time: the
    // user's own choice is put back after every save.
    Profiles.onSaved(function () {
      Native.call('modifyMouseDoubleClick', { position: state.system.doubleClick }).catch(function () {});
    });
    var last = 0;
    $('double-click-test').addEventListener('dblclick', function (e) {
      e.target.classList.add('hit');
      clearTimeout(last);
      last = setTimeout(function () { e.target.classList.remove('hit'); }, 600);
    });
  }

  // ---- application settings ------------------------------------------------

  function loadConf() {
    return Native.call('getConf').then(function (text) {
      state.conf = JSON.parse(text)[0] || {};
      I18n.setLanguage(state.conf.language);
      renderSettings();
    });
  }

  // "Ctrl+Alt+M,\u0001": the combination and whether it is bound.
  function hotkeyOf(value) {
    var at = (value || '').lastIndexOf(',');
    if (at < 0) return { keys: value || '', bound: null };
    return { keys: value.slice(0, at), bound: value.charAt(at + 1) === '\u0001' };
  }
  function showHotkey(id, value) {
    var h = hotkeyOf(value);
    $(id).value = h.keys;
    var stateEl = $(id + '-state');
    stateEl.textContent = h.bound === null ? '' : (h.bound ? t('hotkeyBound') : t('hotkeyRefused'));
    stateEl.className = 'hotkey-state ' + (h.bound === null ? '' : (h.bound ? 'ok' : 'bad'));
  }

  function renderSettings() {
    var c = state.conf;
    $('set-autostart').checked = c.autoStart === 'true';
    $('set-language').value = c.language || 'en';
    if ($('set-language').selectedIndex < 0) $('set-language').value = 'en';
    $('set-close').value = c.closeFunc === 'closeapp' ? 'closeapp' : 'hide';
    showHotkey('set-showconf', c.showConf);
    showHotkey('set-testtool', c.testTool);
    $('set-version').textContent = c.version || '–';
  }

  function setConf(key, value) {
    return Native.call('setConf', { confKey: key, confValue: value }).then(function (answer) {
      state.conf[key] = value;
      return answer;
    });
  }

  function setupSettings() {
    $('set-autostart').addEventListener('change', function (e) { quietly(setConf('autoStart', e.target.checked ? 'true' : 'false')); });
    $('set-language').addEventListener('change', function (e) {
      quietly(setConf('language', e.target.value).then(function () { I18n.setLanguage(e.target.value); renderAll(); }));
    });
    $('set-close').addEventListener('change', function (e) { quietly(setConf('closeFunc', e.target.value)); });
    [['set-showconf', 'showConf'], ['set-testtool', 'testTool']].forEach(function (h) {
      var input = $(h[0]);
      input.addEventListener('focus', function () { input.classList.add('capturing'); });
      input.addEventListener('blur', function () { input.classList.remove('capturing'); });
      input.addEventListener('keydown', function (e) {
        e.preventDefault();
        var text = Keys.hotkeyText(e);
        if (!text) return;
        input.blur();
        quietly(Native.call('setConf', { confKey: h[1], confValue: text }).then(function (flag) {
          state.conf[h[1]] = text + ',' + flag;
          showHotkey(h[0], state.conf[h[1]]);
        }));
      });
    });
    $('check-update').addEventListener('click', function () {
      toast(t('checking'));
      quietly(Native.call('checkUpdate'));
    });
  }

  // ---- everything ----------------------------------------------------------

  function renderAll() {
    renderPerformance();
    renderButtons();
    renderModes();
    renderMacros();
    renderSystem();
    renderSettings();
    renderDevices();
  }

  function start() {
    setupTitleBar();
    setupNavigation();
    setupPerformance();
    setupButtons();
    setupMacros();
    setupSystem();
    setupSettings();
    Native.on('devicesChanged', function () { quietly(refreshDevices()); });
    Native.on('onDeviceData', onDeviceData);
    Native.on('macroItem', onMacroItem);
    Native.on('onProcessChanged', onProcessChanged);
    quietly(loadConf()
      .then(loadConfiguration)
      .then(loadMacroNames)
      .then(refreshDevices)
      .then(function () {
        renderAll();
        state.loaded = true;
        document.body.dataset.ready = 'true';
      }));
    // The library forwards only some notifications: a slow poll catches
    // every plug and unplug as well.
    setInterval(function () { if (Native.pendingCount() === 0) quietly(refreshDevices()); }, 2000);
    // Whatever waits is written before the page goes away.
    window.addEventListener('beforeunload', function () { Profiles.save().catch(function () {}); });
  }

  I18n.apply(document);
  start();
})();
