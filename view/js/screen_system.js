// The system screen: the desktop's own pointer speed, wheel lines and
// double-click time, read from the desktop whenever the screen opens.
(function () {
  'use strict';
  var state = App.state;
  var t = App.t;
  var $ = App.$;
  var quietly = App.quietly;

  // The times the slider offers come from the native side, which owns the
  // rule; until it has answered, the slider shows positions alone.
  var times = [];
  function doubleClickMs(position) { return times[position]; }
  function msText(position) { var ms = doubleClickMs(position); return ms === undefined ? '' : I18n.number(ms) + ' ' + t('ms'); }

  // What the desktop holds wins over what this page last stored; a value
  // the desktop has not got (null) keeps the page's own.
  function loadSystem() {
    return Native.call('getMouseSettings').then(function (text) {
      var held = JSON.parse(text);
      var s = state.system;
      if (typeof held.speed === 'number') s.speed = held.speed;
      if (typeof held.lines === 'number' && held.lines > 0) s.lines = held.lines;
      if (Array.isArray(held.doubleClickTimes)) times = held.doubleClickTimes;
      if (typeof held.doubleClickPosition === 'number') s.doubleClick = held.doubleClickPosition;
      var reach = held.reach && typeof held.reach === 'object' ? held.reach : {};
      state.desktop = {
        name: String(held.desktop || ''),
        linesSupported: held.linesSupported !== false,
        reach: { speed: reach.speed, lines: reach.lines, doubleClick: reach.doubleClick }
      };
      renderSystem();
    });
  }

  function renderSystem() {
    var s = state.system;
    var desktop = state.desktop;
    $('pointer-speed').value = String(s.speed);
    $('pointer-speed-value').textContent = String(s.speed);
    $('wheel-lines').value = String(s.lines);
    $('wheel-lines-value').textContent = String(s.lines);
    $('double-click').value = String(s.doubleClick);
    $('double-click-value').textContent = msText(s.doubleClick);
    var noLines = !!desktop && !desktop.linesSupported;
    $('wheel-lines').hidden = noLines;
    $('wheel-lines-value').hidden = noLines;
    $('wheel-lines-none').hidden = !noLines;
    var reach = desktop ? desktop.reach : {};
    // Where the desktop keeps none of them, the page says so first, then
    // beside each setting whom a change reaches and until when.
    var notKept = ['speed', 'lines', 'doubleClick'].some(function (name) {
      return reach[name] === 'untilLogOut' || reach[name] === 'thisProgram';
    });
    $('system-store').textContent = !desktop ? ''
      : notKept ? t('systemStoreNone')
      : t('systemStoreDesktop').replace('{desktop}', desktop.name);
    showReach('pointer-speed-reach', reach.speed);
    showReach('wheel-lines-reach', noLines ? undefined : reach.lines);
    showReach('double-click-reach', reach.doubleClick);
  }

  var reachTexts = { untilLogOut: 'reachUntilLogOut', thisProgram: 'reachThisProgram' };
  function showReach(id, reach) {
    var key = Object.prototype.hasOwnProperty.call(reachTexts, reach) ? reachTexts[reach] : '';
    $(id).hidden = !key;
    $(id).textContent = key ? t(key) : '';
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
        $(c[0] + '-value').textContent = c[3] === 'doubleClick' ? msText(Number(input.value)) : input.value;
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
    // The user may have changed them in the desktop's own settings since.
    document.querySelector('#nav button[data-screen="system"]').addEventListener('click', function () {
      quietly(loadSystem());
    });
    var last = 0;
    $('double-click-test').addEventListener('dblclick', function (e) {
      e.target.classList.add('hit');
      clearTimeout(last);
      last = setTimeout(function () { e.target.classList.remove('hit'); }, 600);
    });
  }

  App.system = {
    loadSystem: loadSystem,
    renderSystem: renderSystem,
    setupSystem: setupSystem
  };
})();
