// The title bar (drag, minimise, maximise, close) and the navigation between screens.
(function () {
  'use strict';
  var state = App.state;
  var t = App.t;
  var $ = App.$;
  var quietly = App.quietly;

  function setupTitleBar() {
    var drag = null, sending = false, dx = 0, dy = 0;
    function flush() {
      if (sending || (dx === 0 && dy === 0)) return;
      sending = true;
      var x = dx, y = dy;
      dx = dy = 0;
      Native.moveWindow(x, y, window.innerWidth, window.innerHeight)
        .then(function () { sending = false; flush(); }, function () { sending = false; });
    }
    $('drag-area').addEventListener('mousedown', function (e) {
      if (e.button === 0 && !state.maximized) drag = { x: e.screenX, y: e.screenY };
    });
    window.addEventListener('mousemove', function (e) {
      if (!drag) return;
      dx += e.screenX - drag.x;
      dy += e.screenY - drag.y;
      drag = { x: e.screenX, y: e.screenY };
      flush();
    });
    window.addEventListener('mouseup', function () { drag = null; });
    $('drag-area').addEventListener('dblclick', toggleMaximize);
    $('btn-minimize').addEventListener('click', function () { quietly(Native.minimize()); });
    $('btn-maximize').addEventListener('click', toggleMaximize);
    // The client writes every pending document before it hides or quits.
    $('btn-close').addEventListener('click', function () { quietly(Native.call('closeApp')); });
  }
  function toggleMaximize() {
    state.maximized = !state.maximized;
    if (state.maximized) Native.maximize(); else Native.restore();
    $('btn-maximize').innerHTML = state.maximized ? '&#x2750;' : '&#x25A1;';
    $('btn-maximize').title = t(state.maximized ? 'restore' : 'maximize');
  }

  function setupNavigation() {
    document.querySelectorAll('#nav button[data-screen]').forEach(function (button) {
      button.addEventListener('click', function () { showScreen(button.dataset.screen); });
    });
    markScreens(document.querySelector('#nav button.active').dataset.screen);
  }
  // The screen shown; its navigation button is the current page for a
  // screen reader. The hidden screens are hidden from it too: the engine
  // keeps the drawn parts of a hidden screen (the mouse pictures' buttons)
  // in its accessibility tree otherwise.
  function markScreens(name) {
    document.querySelectorAll('#nav button[data-screen]').forEach(function (b) {
      var on = b.dataset.screen === name;
      b.classList.toggle('active', on);
      if (on) b.setAttribute('aria-current', 'page'); else b.removeAttribute('aria-current');
    });
    document.querySelectorAll('.screen').forEach(function (s) {
      var on = s.id === 'screen-' + name;
      s.classList.toggle('active', on);
      s.setAttribute('aria-hidden', on ? 'false' : 'true');
    });
  }
  function showScreen(name) {
    markScreens(name);
    if (name === 'macros' && state.dev) App.macros.refreshMacroSlots();
  }

  App.chrome = {
    setupNavigation: setupNavigation,
    setupTitleBar: setupTitleBar,
    showScreen: showScreen
  };
})();
