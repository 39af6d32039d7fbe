// The device screen: the attached mice, their data reports, and the active mode's settings
// read from and written to the mouse (commit, switchMode).
(function () {
  'use strict';
  var state = App.state;
  var t = App.t;
  var $ = App.$;
  var toast = App.toast;
  var quietly = App.quietly;
  var C = DeviceContract;
  var DEMO_LIBRARY = 'libhx.so';

  $('use-demo').addEventListener('click', function () { quietly(App.settings.useLibrary(DEMO_LIBRARY)); });
  // The list of supported mice opens in the user's browser.
  $('supported-mice').addEventListener('click', function (e) {
    e.preventDefault();
    quietly(Native.call('openUrl', { url: e.currentTarget.href }));
  });

  function refreshDevices() {
    return Native.call('getDevicesList').then(function (text) {
      var list = JSON.parse(text || '[]');
      var before = state.device ? state.device.HardwareID : null;
      state.devices = list;
      var keep = list.filter(function (d) { return d.HardwareID === before; })[0];
      var device = keep || list[0] || null;
      var changed = (device ? device.HardwareID : null) !== before;
      state.device = device;
      if (changed) {
        state.dev = device ? DeviceMap.on(device) : null;
        state.slotsRead = false;
      }
      renderDevices();
      if (changed) {
        if (device && before === null && state.loaded) toast(t('deviceConnected'), 'ok');
        if (!device && before !== null) toast(t('deviceRemoved'));
        if (!device) {
          state.mouse = null;
          state.profile = null;
          state.caps = MouseShape.NONE;
        }
        return device ? loadFromDevice() : App.renderAll();
      }
    });
  }

  // Without a mouse, the device library says why (the property answers for
  // any hardware ID): its service is not installed, is not running or cannot
  // be reached, speaks another version, or runs and found no mouse it
  // supports. The demo mouse is offered wherever it is not the one in use.
  var WHY_NO_MOUSE = {};
  WHY_NO_MOUSE[C.libraryStates.NOT_INSTALLED] = 'noDaemon';
  WHY_NO_MOUSE[C.libraryStates.INCOMPATIBLE] = 'daemonVersion';
  WHY_NO_MOUSE[C.libraryStates.NOT_RUNNING] = 'daemonNotRunning';
  WHY_NO_MOUSE[C.libraryStates.NO_MOUSE] = 'noSupportedMouse';
  WHY_NO_MOUSE[C.libraryStates.STARTING] = 'lookingForMice';
  function explainNoDevice() {
    var ask = { HardwareID: '', DevicePath: '', PARAMID: DeviceMap.PROP.STATE, PARAMSIZE: DeviceMap.SIZE.STATE };
    var session = state.session || {};
    $('use-demo').hidden = !session.deviceLibrary || session.deviceLibrary === DEMO_LIBRARY;
    return quietly(Native.call('readDevicesProp', ask).then(function (text) {
      var code = DeviceMap.parseHexList(text)[0] || 0;
      var key = WHY_NO_MOUSE[code] || 'noMouseHint';
      var hint = $('no-device-hint');
      hint.textContent = t(key);
      hint.dataset.i18n = key;
      $('supported-mice').hidden = code !== C.libraryStates.NO_MOUSE;
    }));
  }

  function renderDevices() {
    var has = !!state.device;
    document.body.classList.toggle('no-device', !has);
    $('no-device').hidden = has;
    if (!has) explainNoDevice();
    $('device-live').hidden = !has || !state.caps.data;
    $('host-store-off').hidden = !has || !state.mouse || state.caps.hostStore;
    document.querySelectorAll('.needs-device-note').forEach(function (n) { n.hidden = has; });
    var list = $('device-list');
    list.innerHTML = '';
    state.devices.forEach(function (d) {
      var card = document.createElement('div');
      card.className = 'card device-card' + (state.device && d.HardwareID === state.device.HardwareID ? ' selected' : '');
      card.dataset.hardwareId = d.HardwareID;
      var name = (/^zh/.test(I18n.language()) && d.productCN) || d.productName || d.DeviceID;
      // What the mouse says of itself is shown as it is: not the program's
      // words, so marked as not for translation.
      // The serial number and the system's names for the mouse are for a
      // bug report, not for every day: behind Details.
      card.innerHTML = '<h2 translate="no"></h2><div class="desc" translate="no"></div><dl></dl>' +
        '<details class="card-details"><summary></summary><dl></dl></details>';
      card.querySelector('h2').textContent = name;
      card.querySelector('.desc').textContent = d.description || '';
      card.querySelector('summary').textContent = t('details');
      var lists = card.querySelectorAll('dl');
      var rows = function (dl, list) {
        list.forEach(function (row) {
          var dt = document.createElement('dt'), dd = document.createElement('dd');
          dt.textContent = t(row[0]);
          dd.textContent = row[1] || '–';
          dd.setAttribute('translate', 'no');
          dl.appendChild(dt);
          dl.appendChild(dd);
        });
      };
      rows(lists[0], [['product', d.DeviceID], ['firmware', d.Version]]);
      rows(lists[1], [['serial', d.SN], ['hardwareId', d.HardwareID], ['devicePath', d.DevicePath]]);
      card.querySelector('details').addEventListener('click', function (e) { e.stopPropagation(); });
      card.addEventListener('click', function () {
        if (state.device && state.device.HardwareID === d.HardwareID) return;
        state.device = d;
        state.dev = DeviceMap.on(d);
        state.slotsRead = false;
        state.mouse = null;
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
    $('live-motion').textContent = I18n.number(x) + ' / ' + I18n.number(y);
    $('live-wheel').textContent = String(wheel);
    $('live-stage').textContent = String(b[7] + 1);
    var dot = $('live-dot');
    dot.style.left = Math.max(0, Math.min(100, 50 + x / 4)) + '%';
    dot.style.top = Math.max(0, Math.min(100, 50 + y / 4)) + '%';
  }

  // The mouse as it describes itself: what it can do first (the screens
  // offer only that), then the settings of the profile it has active, which
  // the page shows. The mode's kept document follows the mouse when
  // something else changed it (another program, an earlier session).
  function loadFromDevice() {
    var dev = state.dev;
    return dev.describe().then(function (mouse) {
      if (dev !== state.dev) return;
      var mode = Math.max(0, Math.min(mouse.activeProfile || 0, mouse.profiles.length - 1));
      var s = MouseShape.settings(mouse, mode);
      return Profiles.readProfile(mode).then(function (doc) {
        if (dev !== state.dev) return;
        // The mouse, the mode shown and its settings change together: a
        // screen drawn or a change sent meanwhile sees one mouse, not the
        // new mode with the old one's settings.
        var before = state.mouse;
        var switched = before && before.activeProfile !== mode && state.activeMode !== mode;
        state.mouse = mouse;
        state.caps = MouseShape.caps(mouse);
        state.activeMode = mode;
        if (state.programMode === null) state.userMode = mode;
        s.name = doc.name;
        state.profile = s;
        App.modes.followMouse(mouse);
        renderDevices();
        App.renderAll();
        if (switched) {
          toast(t('switchedTo', App.modes.modeName(mode)), 'ok');
          App.announce(t('switchedTo', App.modes.modeName(mode)));
        }
        // The demo mouse holds one set of settings: what it lacks (its
        // other modes' settings) the documents keep.
        if (!sameSettings(doc, s)) return quietly(Profiles.writeProfile(mode, s));
      });
    });
  }

  // The mouse changed outside the page (another program, its own button):
  // the page reads it again and shows what it holds now.
  function reloadMouse() {
    if (!state.dev) return Promise.resolve();
    return quietly(loadFromDevice());
  }

  function sameSettings(a, b) {
    return JSON.stringify(Profiles.comparable(a)) === JSON.stringify(Profiles.comparable(b));
  }

  // Writes a change of the profile the page shows (it lands there even when
  // another program made another one active meanwhile), then the mode's
  // block in the demo mouse's memory and the mode's document. `what` names
  // the change for the user when the mouse refuses it.
  function commit(parts, what) {
    var s = state.profile, dev = state.dev, mode = state.activeMode;
    if (!dev || !state.mouse) return Promise.resolve();
    var change = { profile: mode };
    for (var k in parts) change[k] = parts[k];
    return quietly(dev.change(change)
      .then(function () {
        if (!state.caps.onboardModes) return dev.write(mode * DeviceMap.MODE_BLOCK, DeviceMap.encodeModeBlock(s));
      })
      .then(function () { return Profiles.writeProfile(mode, s); })
      .catch(function (e) {
        return sayRefusal(dev, what).then(loadFromDevice).then(function () { throw e; });
      }));
  }

  // Why the mouse refused the last change, in words (nothing when it says
  // nothing), with what was being changed.
  function sayRefusal(dev, what) {
    return dev.readProp(DeviceMap.PROP.REFUSAL, DeviceMap.SIZE.REFUSAL).then(function (r) {
      if (r[0]) toast((what ? what + ': ' : '') + t('refused' + r[0]), 'error');
    }, function () {});
  }

  // The macro slots that hold something, where the page has read them.
  function macroSlots() { return state.slotsRead ? state.usedSlots : undefined; }

  // Puts mode `mode` on the mouse. A mouse that keeps each mode itself
  // switches to it and brings its settings (they are read); the demo mouse
  // switches and takes the mode's kept settings with the same change.
  function switchMode(mode, why) {
    if (!state.dev || !state.mouse) return Promise.resolve();
    var dev = state.dev;
    var settle = function () {
      toast(t('switchedTo', App.modes.modeName(mode)) + (why ? ' (' + why + ')' : ''), 'ok');
      return Profiles.modify(Profiles.CONFIGURATION, '/conf/modeSetting', { current: mode });
    };
    if (state.caps.onboardModes)
      return quietly(dev.change({ profile: mode, activate: true }).then(loadFromDevice).then(settle)
        .catch(function (e) { return sayRefusal(dev).then(function () { throw e; }); }));
    // The demo mouse: the switch first, so that settings it cannot take
    // leave it in the mode asked for, then the mode's kept settings.
    return quietly(Profiles.readProfile(mode).then(function (s) {
      return dev.change({ profile: mode, activate: true })
        .then(function () { return dev.change(MouseShape.changeFromSettings(state.mouse, mode, s, macroSlots())); })
        .then(function () { return dev.write(mode * DeviceMap.MODE_BLOCK, DeviceMap.encodeModeBlock(s)); })
        .catch(function (e) { return sayRefusal(dev).then(loadFromDevice).then(function () { throw e; }); })
        .then(loadFromDevice)
        .then(settle);
    }));
  }

  // A mode's kept settings (an import, a reset) put on the mouse: a mouse
  // that keeps each mode takes them in that mode whether it is active or
  // not; the demo mouse takes them only for the mode it holds.
  function putModeOnMouse(mode) {
    if (!state.dev || !state.mouse) return Promise.resolve();
    if (!state.caps.onboardModes && mode !== state.activeMode) return Promise.resolve();
    var dev = state.dev;
    return Profiles.readProfile(mode).then(function (s) {
      return dev.change(MouseShape.changeFromSettings(state.mouse, mode, s, macroSlots()))
        .then(function () {
          if (!state.caps.onboardModes) return dev.write(mode * DeviceMap.MODE_BLOCK, DeviceMap.encodeModeBlock(s));
        })
        .catch(function (e) { return sayRefusal(dev).then(function () { throw e; }); });
    }).then(loadFromDevice);
  }

  App.device = {
    commit: commit,
    onDeviceData: onDeviceData,
    putModeOnMouse: putModeOnMouse,
    refreshDevices: refreshDevices,
    reloadMouse: reloadMouse,
    renderDevices: renderDevices,
    switchMode: switchMode
  };
})();
