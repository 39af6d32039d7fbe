// The performance screen: DPI stages, report rate and lift-off distance.
(function () {
  'use strict';
  var state = App.state;
  var t = App.t;
  var $ = App.$;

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
    MousePicture.render($('perf-mouse'), function (i) { state.selectedButton = i; App.chrome.showScreen('buttons'); App.buttons.renderButtons(); });
  }

  App.performance = {
    renderPerformance: renderPerformance,
    setupPerformance: setupPerformance
  };
})();
