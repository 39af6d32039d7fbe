// The system screen: the desktop's own pointer speed, wheel lines and
// double-click time, read from the desktop whenever the screen opens.
(function () {
  'use strict';
  var state = App.state;
  var t = App.t;
  var $ = App.$;
  var quietly = App.quietly;

  function doubleClickMs(position) { return 970 - 70 * position; }
  // The slider position nearest to a time the desktop holds.
  function positionOf(ms) { return Math.min(11, Math.max(0, Math.round((970 - ms) / 70))); }

  // What the desktop holds wins over what this page last stored; a value
  // the desktop has not got (null) keeps the page's own.
  function loadSystem() {
    return Native.call('getMouseSettings').then(function (text) {
      var held = JSON.parse(text);
      var s = state.system;
      if (typeof held.speed === 'number') s.speed = held.speed;
      if (typeof held.lines === 'number' && held.lines > 0) s.lines = held.lines;
      if (typeof held.doubleClick === 'number') s.doubleClick = positionOf(held.doubleClick);
      state.desktop = { name: String(held.desktop || ''), linesSupported: held.linesSupported !== false };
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
    $('double-click-value').textContent = doubleClickMs(s.doubleClick) + ' ms';
    var noLines = !!desktop && !desktop.linesSupported;
    $('wheel-lines').hidden = noLines;
    $('wheel-lines-value').hidden = noLines;
    $('wheel-lines-none').hidden = !noLines;
    $('system-store').textContent = !desktop ? ''
      : desktop.name === 'X11' ? t('systemStoreX11')
      : t('systemStoreDesktop').replace('{desktop}', desktop.name);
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
