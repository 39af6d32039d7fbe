// The macros screen: recording from the keyboard, naming, storing on the mouse.
(function () {
  'use strict';
  var state = App.state;
  var t = App.t;
  var $ = App.$;
  var toast = App.toast;
  var quietly = App.quietly;

  // The names kept for the mouse's slots. The document is the user's (it may
  // have been edited by hand or come from an older copy): an entry without a
  // name shows the slot's default label, one without a slot the mouse has is
  // left out.
  function loadMacroNames() {
    return Profiles.query(Profiles.MACROS, '/macros/macro').then(function (nodes) {
      state.macros = nodes.map(function (n) {
        var slot = n.getAttribute('slot');
        return { slot: /^\d+$/.test(slot || '') ? Number(slot) : -1, name: (n.getAttribute('name') || '').trim() };
      }).filter(function (m) { return m.slot >= 0 && m.slot < DeviceMap.MACRO_SLOTS; })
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
      state.slotsRead = true;
      renderMacros();
    }));
  }

  function macroLabel(slot) {
    var named = state.macros.filter(function (m) { return m.slot === slot; })[0];
    return named && named.name ? named.name : t('untitled') + ' ' + (slot + 1);
  }

  function renderMacros() { App.keepingFocus($('macro-list'), drawMacros); }

  function drawMacros() {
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
      App.keyboardButton(li, function () { openMacro(slot); });
      li.setAttribute('aria-current', slot === state.editor.slot ? 'true' : 'false');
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
      del.title = t('removeStep');
      del.setAttribute('aria-label', t('removeStep'));
      del.addEventListener('click', function () { state.editor.items.splice(i, 1); renderMacroItems(); });
      li.appendChild(del);
      ol.appendChild(li);
    });
    ol.scrollTop = ol.scrollHeight;
    $('macro-record').disabled = state.editor.recording;
    $('macro-stop').disabled = !state.editor.recording;
    // Where the macros live: on the mouse, or (a mouse that keeps none
    // itself) on this computer, played by its buttons.
    var here = state.mouse && !state.caps.macrosOnMouse;
    $('macros-where').textContent = t(here ? 'storedOnComputer' : 'storedMacros');
    $('macros-where').dataset.i18n = here ? 'storedOnComputer' : 'storedMacros';
    $('macros-on-computer').hidden = !here;
    $('macro-save').textContent = t(here ? 'saveOnComputer' : 'saveToMouse');
    $('macro-save').dataset.i18n = here ? 'saveOnComputer' : 'saveToMouse';
    // A mouse without macros keeps its recorder in view, greyed out.
    App.unavailable($('macro-record'), !state.caps.macros);
    App.unavailable($('macro-save'), !state.caps.macros);
    $('record-state').textContent = state.editor.recording ? t('recording') + ' ' + t('escapeStops') : '';
    $('recording-reach').hidden = (state.session || {}).recording !== 'xApplications';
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

  // Whether `vk` went down in this recording and is not up yet.
  function isHeld(items, vk) {
    var held = 0;
    items.forEach(function (it) { if (it.vk === vk) held += it.kind === 'down' ? 1 : -1; });
    return held > 0;
  }

  function onMacroItem(kind, value, code, extended) {
    if (!state.editor.recording) return;
    var items = state.editor.items;
    if (kind === '2') {
      // A pause counts between the keys of the recording, not before them.
      if (!items.length) return;
      items.push({ kind: 'delay', ms: Number(value) });
    } else {
      var down = value === '1', vk = Number(code);
      // The release of a key pressed before the recording began (the Enter
      // that started it from the keyboard) is not part of the macro.
      if (!down && !isHeld(items, vk)) return;
      items.push({ kind: down ? 'down' : 'up', vk: vk, ext: extended === '1' });
    }
    renderMacroItems();
  }

  function stopRecording() {
    if (!state.editor.recording) return Promise.resolve();
    state.editor.recording = false;
    renderMacroItems();
    return quietly(Native.call('stopRecord'));
  }

  // Escape ends a recording from the keyboard (the Stop button cannot be
  // reached: Tab would be recorded). The Escape itself, as far as the
  // recorder heard it, and the pause before it are not part of the macro.
  var VK_ESCAPE = 27;
  function stopOnEscape(e) {
    if (e.key !== 'Escape' || !state.editor.recording) return;
    e.preventDefault();
    stopRecording().then(function () {
      var items = state.editor.items;
      while (items.length && (items[items.length - 1].kind === 'delay' || items[items.length - 1].vk === VK_ESCAPE))
        items.pop();
      renderMacroItems();
      $('macro-stop').disabled = true;
      $('macro-save').focus();
    });
  }

  function saveMacro() {
    var ed = state.editor, dev = state.dev;
    ed.name = ($('macro-name').value || '').trim() || macroLabel(ed.slot);
    ed.slot = Number($('macro-slot').value);
    if (!ed.items.length) return toast(t('macroEmpty'), 'error');
    if (!DeviceMap.macroFits(ed.items)) return toast(t('macroTooLong'), 'error');
    var address = DeviceMap.macroAddress(ed.slot);
    // The whole slot in one write: a button that plays it plays the new
    // macro at once, never an empty slot between a clearing and a writing.
    var slot = DeviceMap.encodeMacro(ed.items);
    while (slot.length < DeviceMap.MACRO_SLOT_SIZE) slot.push(0);
    return quietly(stopRecording()
      .then(function () { return dev.write(address, slot); })
      .then(function () { return Profiles.remove(Profiles.MACROS, '/macros/macro[@slot="' + ed.slot + '"]'); })
      .then(function () { return Profiles.add(Profiles.MACROS, '/macros', 'macro', { slot: ed.slot, name: ed.name }); })
      .then(Profiles.save)
      .then(loadMacroNames)
      .then(function () {
        if (state.usedSlots.indexOf(ed.slot) < 0) state.usedSlots.push(ed.slot);
        renderMacros();
        App.buttons.renderButtons();
        toast(t('macroSaved'), 'ok');
      }));
  }

  // Deletes the macro in the editor's slot from the mouse and its name, with
  // an Undo that writes both back (the slot's bytes as they were read).
  function deleteMacro() {
    var slot = Number($('macro-slot').value), dev = state.dev;
    var address = DeviceMap.macroAddress(slot);
    var name = (state.macros.filter(function (m) { return m.slot === slot; })[0] || {}).name;
    return quietly(dev.read(address, DeviceMap.MACRO_SLOT_SIZE).then(function (bytes) {
      return dev.clean(address, DeviceMap.MACRO_SLOT_SIZE)
        .then(function () { return Profiles.remove(Profiles.MACROS, '/macros/macro[@slot="' + slot + '"]'); })
        .then(Profiles.save)
        .then(loadMacroNames)
        .then(function () {
          state.usedSlots = state.usedSlots.filter(function (s) { return s !== slot; });
          state.editor.items = [];
          renderMacros();
          toast(t('macroDeleted'), 'ok', { undo: function () { quietly(undeleteMacro(dev, slot, bytes, name)); } });
        });
    }));
  }

  function undeleteMacro(dev, slot, bytes, name) {
    return dev.write(DeviceMap.macroAddress(slot), bytes)
      .then(function () {
        if (name === undefined) return;
        return Profiles.remove(Profiles.MACROS, '/macros/macro[@slot="' + slot + '"]')
          .then(function () { return Profiles.add(Profiles.MACROS, '/macros', 'macro', { slot: slot, name: name }); })
          .then(Profiles.save);
      })
      .then(loadMacroNames)
      .then(function () {
        if (state.usedSlots.indexOf(slot) < 0) state.usedSlots.push(slot);
        if (state.dev === dev) openMacro(slot);
        renderMacros();
        App.buttons.renderButtons();
      });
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
    window.addEventListener('keyup', stopOnEscape);
    $('macro-clear').addEventListener('click', function () { state.editor.items = []; renderMacroItems(); });
    $('macro-save').addEventListener('click', saveMacro);
    $('macro-delete').addEventListener('click', deleteMacro);
    $('macro-slot').addEventListener('change', function (e) { openMacro(Number(e.target.value)); });
    ['macro-new', 'macro-record', 'macro-save', 'macro-delete'].forEach(function (id) { $(id).classList.add('requires-device'); });
  }

  App.macros = {
    loadMacroNames: loadMacroNames,
    macroLabel: macroLabel,
    onMacroItem: onMacroItem,
    refreshMacroSlots: refreshMacroSlots,
    renderMacros: renderMacros,
    setupMacros: setupMacros
  };
})();
