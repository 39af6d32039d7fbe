// The mouse as it describes itself (getDeviceDescription, contract/README.md)
// turned into what the screens show and send: what it can do, the settings
// of the profile the page shows, the DPI values a stage takes, the defaults
// of its buttons, and the change that puts a mode's kept settings on it.
var MouseShape = (function () {
  'use strict';
  var C = DeviceContract;
  var KIND = C.buttonKinds;
  var HZ = [125, 250, 500, 1000];

  // The values a stage takes, ascending: the mouse's list, or its range.
  function dpiValues(profile) {
    var dpi = profile.dpi || {};
    if (dpi.list && dpi.list.length) return dpi.list.slice();
    var values = [], step = dpi.step || 1;
    for (var v = dpi.min || 0; v <= (dpi.max || 0) && values.length < 100000; v += step) values.push(v);
    return values;
  }
  // The value of `values` nearest to `dpi` (the lower one on a tie).
  function nearest(values, dpi) {
    var best = values[0];
    values.forEach(function (v) { if (Math.abs(v - dpi) < Math.abs(best - dpi)) best = v; });
    return best;
  }

  // What the screens may offer, as one object (the greyed-out controls and
  // their reasons follow it).
  function caps(mouse) {
    var f = mouse.features || {};
    var p = mouse.profiles[mouse.activeProfile] || mouse.profiles[0];
    var kinds = {};
    p.buttons.forEach(function (b) { (b.kinds || []).forEach(function (k) { kinds[k] = true; }); });
    var values = dpiValues(p);
    return {
      buttons: p.buttons.length, modes: mouse.profiles.length,
      lift: !!f.lift, colors: !!f.stageColors, data: !!f.dataReports,
      macros: !!kinds[KIND.MACRO], keys: !!kinds[KIND.KEY],
      stageCount: p.minStages < p.stages.length, modeTarget: !!f.modeTarget,
      rate: (p.rates || []).length > 1, rates: (p.rates || []).slice(),
      dpiMin: values[0] || 0, dpiMax: values[values.length - 1] || 0,
      minStages: p.minStages || p.stages.length, maxStages: p.stages.length,
      macroEvents: f.macroEvents || 0, longestWait: f.longestWait || 0,
      onboardModes: !!f.onboardModes, renameProfiles: !!f.renameProfiles,
      macrosOnMouse: !!f.macrosOnMouse, hostStore: f.hostStore !== false, separateXY: !!p.separateXY,
      dpiActions: f.dpiActions || [], modeActions: f.modeActions || [], specials: f.specials || [],
      leds: (p.leds || []).length, picture: mouse.picture || 'generic'
    };
  }

  // The page's settings of one profile: the stages (X as "dpi", and Y), the
  // rate in Hz and as the kept documents' code, lift-off, the buttons'
  // records (with what the client has no kind for) and the LEDs.
  function settings(mouse, index) {
    var p = mouse.profiles[index];
    var count = 0;
    p.stages.forEach(function (st, i) { if (st.enabled !== false) count = i + 1; });
    var hzCode = HZ.indexOf(p.rate) + 1;
    return {
      name: p.name || '',
      dpiCount: Math.max(1, count), dpiActive: p.activeStage || 0,
      stages: p.stages.map(function (st) { return { dpi: st.x, y: st.y === undefined ? st.x : st.y, color: st.color || '#ffffff' }; }),
      hz: p.rate, rate: hzCode || 4, lift: p.lift || 1,
      buttons: p.buttons.map(function (b) {
        var r = b.record || [0, 0, 0, 0];
        return { kind: r[0], a: r[1], b: r[2], c: r[3], other: b.other || null };
      }),
      leds: (p.leds || []).map(function (l) {
        return { mode: l.mode, color: l.color, brightness: l.brightness, duration: l.duration };
      })
    };
  }

  // What a button does after "Restore defaults": the demo mouse's own
  // layout, else mouse button n on button n where it can be.
  function defaultButtons(mouse, index, demoDefaults) {
    var p = mouse.profiles[index];
    return p.buttons.map(function (b, i) {
      var record = mouse.picture === 'demo' && demoDefaults[i] ? demoDefaults[i]
        : { kind: KIND.MOUSE, a: i + 1, b: 0, c: 0 };
      if ((b.kinds || []).indexOf(record.kind) < 0) return null;  // left as it is
      return { kind: record.kind, a: record.a, b: record.b, c: record.c };
    });
  }

  // Whether the mouse can give button `button` the record `r`: a kept
  // document may come from another mouse, with functions this one has not
  // (a DPI action, a mode, a special, a mouse button beyond its count, a
  // macro slot that holds nothing). `macroSlots` lists the slots in use.
  function takesRecord(mouse, button, r, macroSlots) {
    if (!button || r.kind === KIND.OTHER || (button.kinds || []).indexOf(r.kind) < 0) return false;
    var f = mouse.features || {};
    var p = mouse.profiles[0];
    switch (r.kind) {
    case KIND.MOUSE: return r.a >= 1 && r.a <= Math.max(5, p.buttons.length);
    case KIND.KEY: return r.b > 0;
    case KIND.DPI: return (f.dpiActions || []).indexOf(r.a) >= 0;
    case KIND.MODE:
      return (f.modeActions || []).indexOf(r.a) >= 0 || (!!f.modeTarget && r.a < mouse.profiles.length);
    case KIND.MACRO: return !macroSlots || macroSlots.indexOf(r.a) >= 0;
    case KIND.SPECIAL: return (f.specials || []).indexOf(r.a) >= 0;
    default: return r.kind === KIND.DISABLED;
    }
  }

  // The change that puts a mode's kept settings (a profile document: an
  // import, a reset, a mode switch of the demo mouse) on profile `index`,
  // as far as the mouse takes them: values it does not offer become the
  // nearest it does; buttons it does not have, and functions it cannot give
  // a button, are left as they are; a one-colour LED keeps its colour.
  function changeFromSettings(mouse, index, s, macroSlots) {
    var p = mouse.profiles[index];
    var values = dpiValues(p);
    var change = { profile: index, stages: [], buttons: [] };
    var stages = p.stages.length;
    if (p.minStages < stages)
      change.stageCount = Math.max(p.minStages, Math.min(stages, s.dpiCount || 1));
    var count = change.stageCount || stages;
    change.activeStage = Math.min(Math.max(0, s.dpiActive || 0), count - 1);
    for (var i = 0; i < stages && i < s.stages.length; i++) {
      var st = s.stages[i], x = nearest(values, st.dpi);
      var stage = { index: i, x: x, y: p.separateXY ? nearest(values, st.y === undefined ? st.dpi : st.y) : x };
      if ((mouse.features || {}).stageColors && st.color) stage.color = st.color;
      change.stages.push(stage);
    }
    var hz = s.hz || HZ[(s.rate || 4) - 1];
    if ((p.rates || []).indexOf(hz) >= 0) change.rate = hz;
    if ((mouse.features || {}).lift && (s.lift === 1 || s.lift === 2)) change.lift = s.lift;
    (s.buttons || []).forEach(function (b, i) {
      if (!takesRecord(mouse, p.buttons[i], b, macroSlots)) return;
      change.buttons.push({ index: i, record: [b.kind, b.a, b.b, b.c] });
    });
    (s.leds || []).forEach(function (l, i) {
      var led = (p.leds || [])[i];
      if (!led || led.modes.indexOf(l.mode) < 0) return;
      change.leds = change.leds || [];
      var one = { index: i, mode: l.mode, brightness: Math.min(l.brightness, led.brightnessMax),
        duration: Math.min(l.duration, led.durationMax) };
      if (led.depth !== 'monochrome' && l.color) one.color = l.color;
      change.leds.push(one);
    });
    return change;
  }

  // Before a mouse is there: the demo mouse's shape, every control greyed
  // out by the screens' "requires a mouse".
  var NONE = {
    buttons: C.fixedMap.buttons, modes: C.fixedMap.modes, lift: true, colors: true, data: false, macros: true,
    keys: true, stageCount: true, modeTarget: true, rate: true, rates: HZ.slice(), dpiMin: 100, dpiMax: 26000,
    minStages: 1, maxStages: C.fixedMap.maxDpiStages, macroEvents: 0, longestWait: 0, onboardModes: false,
    renameProfiles: false, macrosOnMouse: true, hostStore: true, separateXY: false, dpiActions: [1, 2, 3], modeActions: [255],
    specials: [], leds: 0, picture: 'demo'
  };

  return {
    NONE: NONE, caps: caps, settings: settings, dpiValues: dpiValues, nearest: nearest,
    defaultButtons: defaultButtons, changeFromSettings: changeFromSettings, takesRecord: takesRecord
  };
})();
