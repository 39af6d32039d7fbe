// The performance screen: DPI stages (X and Y apart where the mouse has
// them), report rate and lift-off distance. The sliders step through the
// values the mouse takes, and nothing else.
(function () {
  'use strict';
  var state = App.state;
  var t = App.t;
  var $ = App.$;

  // Whether the stages show Y beside X: the user's choice, or a stage that
  // already has them apart.
  var xyApart = false;

  function profileShape() {
    return state.mouse ? state.mouse.profiles[state.activeMode] : null;
  }
  function values() {
    var p = profileShape();
    return p ? MouseShape.dpiValues(p) : MouseShape.dpiValues({ dpi: { min: 100, max: 26000, step: 50 } });
  }

  function renderPerformance() { App.keepingFocus($('dpi-stages'), drawPerformance); }

  function drawPerformance() {
    var s = state.profile, caps = state.caps;
    MousePicture.name($('perf-mouse'));  // in the language shown now
    $('dpi-range').textContent = s ? '(' + I18n.number(caps.dpiMin) + ' – ' + I18n.number(caps.dpiMax) + ')' : '';
    var count = $('dpi-count');
    count.innerHTML = '';
    for (var n = 1; n <= Math.max(caps.maxStages, 1); n++) {
      var option = new Option(String(n), String(n));
      option.disabled = n < caps.minStages || n > caps.maxStages;
      count.add(option);
    }
    var box = $('dpi-stages');
    box.innerHTML = '';
    // What this mouse does not have stays in view, greyed out, saying so.
    App.unavailable(count, !caps.stageCount);
    App.unavailable($('report-rate'), !caps.rate);
    App.unavailable($('lift-off'), !caps.lift);
    var rate = $('report-rate');
    rate.innerHTML = '';
    (caps.rates.length ? caps.rates : [1000]).forEach(function (hz) {
      rate.add(new Option(I18n.number(hz) + ' Hz', String(hz)));  // "1.000 Hz" where the locale groups so
    });
    var apart = $('xy-apart');
    apart.closest('.row').hidden = !caps.separateXY;
    if (!s) return;
    if (caps.separateXY && s.stages.some(function (st) { return st.y !== st.dpi; })) xyApart = true;
    apart.checked = caps.separateXY && xyApart;
    count.value = String(s.dpiCount);
    rate.value = String(s.hz);
    $('lift-off').value = String(s.lift);
    for (var i = 0; i < s.dpiCount && i < s.stages.length; i++) box.appendChild(stageRow(i));
  }

  // A slider over the values the mouse takes (its positions are their
  // indexes) and a number field; the number is put on the nearest value.
  function dpiControls(row, stage, axis, label) {
    var list = values();
    var range = row.querySelector('.dpi-slider.' + axis), value = row.querySelector('.dpi-value.' + axis);
    range.min = '0';
    range.max = String(Math.max(0, list.length - 1));
    range.step = '1';
    value.min = String(list[0] || 0);
    value.max = String(list[list.length - 1] || 0);
    range.setAttribute('aria-label', label);
    value.setAttribute('aria-label', label);
    var current = axis === 'y' ? stage.y : stage.dpi;
    range.value = String(Math.max(0, list.indexOf(MouseShape.nearest(list, current))));
    value.value = String(current);
    range.setAttribute('aria-valuetext', I18n.number(current) + ' DPI');
    range.addEventListener('input', function () { value.value = String(list[Number(range.value)]); });
    return { range: range, value: value, list: list };
  }

  function stageRow(i) {
    var s = state.profile, st = s.stages[i], separate = state.caps.separateXY && xyApart;
    var row = document.createElement('div');
    row.className = 'dpi-stage requires-device' + (i === s.dpiActive ? ' active' : '') + (separate ? ' xy' : '');
    row.dataset.index = String(i);
    row.innerHTML = '<span class="stage-no"></span>' +
      '<span class="axis x"></span><input class="dpi-slider x" type="range"><input class="dpi-value x" type="number">' +
      '<span class="axis y"></span><input class="dpi-slider y" type="range"><input class="dpi-value y" type="number">' +
      '<input class="dpi-colour" type="color"><button class="secondary use-stage"></button>';
    row.querySelector('.stage-no').textContent = String(i + 1);
    row.querySelector('.axis.x').textContent = separate ? t('dpiX') : '';
    row.querySelector('.axis.y').textContent = t('dpiY');
    var x = dpiControls(row, st, 'x', t('dpiOfStage', i + 1));
    var y = dpiControls(row, st, 'y', t('dpiYOfStage', i + 1));
    row.querySelectorAll('.y').forEach(function (el) { el.hidden = !separate; });
    row.querySelector('input[type=color]').setAttribute('aria-label', t('colourOfStage', i + 1));
    App.unavailable(row.querySelector('input[type=color]'), !state.caps.colors);
    row.querySelector('input[type=color]').value = st.color;
    var use = row.querySelector('.use-stage');
    use.textContent = i === s.dpiActive ? t('activeStage') : t('setActive');
    use.disabled = i === s.dpiActive;
    // One value for X and Y unless the user set them apart.
    var setDpi = function (axis, v, fromSlider) {
      var controls = axis === 'y' ? y : x;
      var dpi = fromSlider ? controls.list[Number(v)] : MouseShape.nearest(controls.list, Number(v) || 0);
      controls.value.value = String(dpi);
      controls.range.value = String(controls.list.indexOf(dpi));
      var nx = axis === 'y' ? st.dpi : dpi, ny = axis === 'y' || separate ? (axis === 'y' ? dpi : st.y) : dpi;
      if (nx === st.dpi && ny === st.y) return;
      st.dpi = nx;
      st.y = ny;
      var part = { index: i, x: nx };
      if (state.caps.separateXY) part.y = ny;
      App.device.commit({ stages: [part] }, t('dpiOfStage', i + 1));
    };
    ['x', 'y'].forEach(function (axis) {
      var controls = axis === 'y' ? y : x;
      controls.range.addEventListener('change', function () { setDpi(axis, controls.range.value, true); });
      controls.value.addEventListener('change', function () { setDpi(axis, controls.value.value, false); });
    });
    row.querySelector('input[type=color]').addEventListener('change', function (e) {
      st.color = e.target.value;
      App.device.commit({ stages: [{ index: i, color: st.color }] }, t('colourOfStage', i + 1));
    });
    use.addEventListener('click', function () {
      s.dpiActive = i;
      renderPerformance();
      App.announce(t('activeStageIs', i + 1));
      App.device.commit({ activeStage: i }, t('activeStageIs', i + 1));
    });
    return row;
  }

  function setupPerformance() {
    $('dpi-count').addEventListener('change', function (e) {
      var s = state.profile;
      s.dpiCount = Number(e.target.value);
      var parts = { stageCount: s.dpiCount };
      if (s.dpiActive >= s.dpiCount) {
        s.dpiActive = s.dpiCount - 1;
        parts.activeStage = s.dpiActive;
      }
      renderPerformance();
      App.device.commit(parts, t('stageCount'));
    });
    $('report-rate').addEventListener('change', function (e) {
      state.profile.hz = Number(e.target.value);
      // The fixed map's code, for the demo mouse's kept blocks.
      state.profile.rate = [125, 250, 500, 1000].indexOf(state.profile.hz) + 1 || state.profile.rate;
      App.device.commit({ rate: state.profile.hz }, t('reportRate'));
    });
    $('lift-off').addEventListener('change', function (e) {
      state.profile.lift = Number(e.target.value);
      App.device.commit({ lift: state.profile.lift }, t('liftOff'));
    });
    $('xy-apart').addEventListener('change', function (e) {
      xyApart = e.target.checked;
      renderPerformance();
    });
    ['dpi-count', 'report-rate', 'lift-off', 'xy-apart'].forEach(function (id) { $(id).classList.add('requires-device'); });
    MousePicture.render($('perf-mouse'), function (i) {
      state.selectedButton = i;
      App.chrome.showScreen('buttons');
      App.buttons.renderButtons();
      // The keyboard goes on where the eyes do: to that button's action.
      var kind = document.querySelector('#button-rows tr[data-button="' + i + '"] .button-kind');
      if (kind) kind.focus();
    });
  }

  App.performance = {
    renderPerformance: renderPerformance,
    setupPerformance: setupPerformance
  };
})();
