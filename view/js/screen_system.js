// The system screen: the system's pointer speed, wheel lines and double-click time.
(function () {
  'use strict';
  var state = App.state;
  var $ = App.$;
  var quietly = App.quietly;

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

  App.system = {
    renderSystem: renderSystem,
    setupSystem: setupSystem
  };
})();
