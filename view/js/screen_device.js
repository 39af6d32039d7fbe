// The device screen: the attached mice, their data reports, and the active mode's settings
// read from and written to the mouse (commit, switchMode).
(function () {
  'use strict';
  var state = App.state;
  var t = App.t;
  var $ = App.$;
  var toast = App.toast;
  var quietly = App.quietly;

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
        return device ? loadFromDevice() : App.renderAll();
      }
    });
  }

  // Without a mouse, the device library says whether its service is there
  // (the property answers for any hardware ID).
  function explainNoDevice() {
    var ask = { HardwareID: '', DevicePath: '', PARAMID: DeviceMap.PROP.STATE, PARAMSIZE: DeviceMap.SIZE.STATE };
    return quietly(Native.call('readDevicesProp', ask).then(function (text) {
      var code = DeviceMap.parseHexList(text)[0] || 0;
      var hint = $('no-device').querySelector('p');
      hint.textContent = code === 1 ? t('noDaemon') : code === 2 ? t('daemonVersion') : t('noMouseHint');
      hint.dataset.i18n = code === 1 ? 'noDaemon' : code === 2 ? 'daemonVersion' : 'noMouseHint';
    }));
  }

  function renderDevices() {
    var has = !!state.device;
    document.body.classList.toggle('no-device', !has);
    $('no-device').hidden = has;
    if (!has) explainNoDevice();
    $('device-live').hidden = !has || !state.caps.data;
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
      card.innerHTML = '<h2 translate="no"></h2><div class="desc" translate="no"></div><dl></dl>';
      card.querySelector('h2').textContent = name;
      card.querySelector('.desc').textContent = d.description || '';
      var dl = card.querySelector('dl');
      [['product', d.DeviceID], ['firmware', d.Version], ['serial', d.SN], ['hardwareId', d.HardwareID], ['devicePath', d.DevicePath]]
        .forEach(function (row) {
          var dt = document.createElement('dt'), dd = document.createElement('dd');
          dt.textContent = t(row[0]);
          dd.textContent = row[1] || '–';
          dd.setAttribute('translate', 'no');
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
    $('live-motion').textContent = I18n.number(x) + ' / ' + I18n.number(y);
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
    // What the mouse can do first: the screens offer only that.
    return dev.readProp(P.CAPS, S.CAPS).catch(function () { return null; }).then(function (caps) {
      state.caps = DeviceMap.decodeCaps(caps);
      renderDevices();
      return readSettings(dev);
    });
  }

  function readSettings(dev) {
    var P = DeviceMap.PROP, S = DeviceMap.SIZE;
    return Promise.all([
      dev.readProp(P.INFO, S.INFO), dev.readProp(P.MODE, S.MODE), dev.readProp(P.DPI, S.DPI),
      dev.readProp(P.RATE, S.RATE), dev.readProp(P.LIFT, S.LIFT), dev.readProp(P.BUTTONS, S.BUTTONS)
    ]).then(function (r) {
      state.maxDpi = state.caps.dpiMax || ((r[0][5] | (r[0][6] << 8)) * 100) || 26000;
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
    }).then(App.renderAll);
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
      .catch(function (e) {
        return sayRefusal(dev).then(loadFromDevice).then(function () { throw e; });
      }));
  }

  // Why the mouse refused the last write, in words (nothing when it says
  // nothing).
  function sayRefusal(dev) {
    return dev.readProp(DeviceMap.PROP.REFUSAL, DeviceMap.SIZE.REFUSAL).then(function (r) {
      if (r[0]) toast(t('refused' + r[0]), 'error');
    }, function () {});
  }

  // Puts mode `mode` on the mouse: the switch first, so that what follows
  // lands in the new mode. A mouse that keeps each mode's settings itself
  // brings them with the switch (they are read); on another, the mode's
  // document's settings are written after it.
  function switchMode(mode, why) {
    if (!state.dev) return Promise.resolve();
    var dev = state.dev, P = DeviceMap.PROP;
    var settle = function () {
      state.activeMode = mode;
      App.renderAll();
      toast(t('switchedTo') + ' ' + App.modes.modeName(mode) + (why ? ' (' + why + ')' : ''), 'ok');
      return Profiles.modify(Profiles.CONFIGURATION, '/conf/modeSetting', { current: mode });
    };
    if (state.caps.onboardModes)
      return quietly(dev.notify(1, mode).then(function () { return readSettings(dev); }).then(settle));
    return quietly(Profiles.readProfile(mode).then(function (s) {
      return dev.notify(1, mode)
        .then(function () { return dev.writeProp(P.DPI, DeviceMap.encodeDpi(s)); })
        .then(function () { return dev.writeProp(P.RATE, [s.rate]); })
        .then(function () { return dev.writeProp(P.LIFT, [s.lift]); })
        .then(function () { return dev.writeProp(P.BUTTONS, DeviceMap.encodeButtons(s.buttons)); })
        .then(function () { return dev.write(mode * DeviceMap.MODE_BLOCK, DeviceMap.encodeModeBlock(s)); })
        .then(function () { state.profile = s; })
        .then(settle);
    }));
  }

  App.device = {
    commit: commit,
    onDeviceData: onDeviceData,
    refreshDevices: refreshDevices,
    renderDevices: renderDevices,
    switchMode: switchMode
  };
})();
