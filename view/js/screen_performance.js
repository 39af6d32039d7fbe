// The performance screen: DPI stages, report rate and lift-off distance.
(function () {
  'use strict';
  var state = App.state;
  var t = App.t;
  var $ = App.$;

  function renderPerformance() { App.keepingFocus($('dpi-stages'), drawPerformance); }

  function drawPerformance() {
    var s = state.profile, caps = state.caps;
    MousePicture.name($('perf-mouse'));  // in the language shown now
    $('dpi-range').textContent = s ? '(' + I18n.number(caps.dpiMin) + ' – ' + I18n.number(state.maxDpi) + ')' : '';
    var count = $('dpi-count');
    count.innerHTML = '';
    for (var n = 1; n <= DeviceMap.MAX_STAGES; n++) {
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
    var HZ = [125, 250, 500, 1000];
    Array.prototype.forEach.call($('report-rate').options, function (o) {
      o.textContent = I18n.number(HZ[Number(o.value) - 1]) + ' Hz';  // "1.000 Hz" where the locale groups so
      o.disabled = !caps.rates[Number(o.value) - 1];
    });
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
    row.innerHTML = '<span class="stage-no"></span><input class="dpi-slider" type="range" step="50" min="100">' +
      '<input class="dpi-value" type="number" step="50" min="100"><input class="dpi-colour" type="color">' +
      '<button class="secondary use-stage"></button>';
    row.querySelector('.stage-no').textContent = String(i + 1);
    var range = row.querySelector('input[type=range]'), value = row.querySelector('.dpi-value');
    // Each control says what it sets: a screen reader reads the name.
    range.setAttribute('aria-label', t('dpiOfStage', i + 1));
    value.setAttribute('aria-label', t('dpiOfStage', i + 1));
    row.querySelector('input[type=color]').setAttribute('aria-label', t('colourOfStage', i + 1));
    var step = state.caps.dpiStep || 50, low = state.caps.dpiMin || 100;
    range.min = value.min = String(low);
    range.step = value.step = String(step);
    range.max = value.max = String(state.maxDpi);
    App.unavailable(row.querySelector('input[type=color]'), !state.caps.colors);
    range.value = value.value = String(st.dpi);
    row.querySelector('input[type=color]').value = st.color;
    var use = row.querySelector('.use-stage');
    use.textContent = i === s.dpiActive ? t('activeStage') : t('setActive');
    use.disabled = i === s.dpiActive;
    range.addEventListener('input', function () { value.value = range.value; });
    var setDpi = function (v) {
      var dpi = Math.max(low, Math.min(state.maxDpi, low + Math.round(((Number(v) || low) - low) / step) * step));
      range.value = value.value = String(dpi);
      if (dpi === st.dpi) return;
      st.dpi = dpi;
      App.device.commit(DeviceMap.PROP.DPI);
    };
    range.addEventListener('change', function () { setDpi(range.value); });
    value.addEventListener('change', function () { setDpi(value.value); });
    row.querySelector('input[type=color]').addEventListener('change', function (e) {
      st.color = e.target.value;
      App.device.commit(DeviceMap.PROP.DPI);
    });
    use.addEventListener('click', function () {
      s.dpiActive = i;
      renderPerformance();
      App.announce(t('activeStageIs', i + 1));
      App.device.commit(DeviceMap.PROP.DPI);
    });
    return row;
  }

  function setupPerformance() {
    $('dpi-count').addEventListener('change', function (e) {
      var s = state.profile;
      s.dpiCount = Number(e.target.value);
      if (s.dpiActive >= s.dpiCount) s.dpiActive = s.dpiCount - 1;
      renderPerformance();
      App.device.commit(DeviceMap.PROP.DPI);
    });
    $('report-rate').addEventListener('change', function (e) {
      state.profile.rate = Number(e.target.value);
      App.device.commit(DeviceMap.PROP.RATE);
    });
    $('lift-off').addEventListener('change', function (e) {
      state.profile.lift = Number(e.target.value);
      App.device.commit(DeviceMap.PROP.LIFT);
    });
    ['dpi-count', 'report-rate', 'lift-off'].forEach(function (id) { $(id).classList.add('requires-device'); });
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
