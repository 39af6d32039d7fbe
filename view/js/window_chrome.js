// The title bar (drag, minimise, maximise, close) and the navigation between screens.
(function () {
  'use strict';
  var state = App.state;
  var t = App.t;
  var $ = App.$;
  var quietly = App.quietly;

  // The page's smallest layout, as the window keeps it (window_size.h).
  var MIN_WIDTH = 880, MIN_HEIGHT = 540;

  // A press on the title bar moves the window, one on an edge or a corner
  // resizes it. The desktop does it where it can (it must on Wayland);
  // without a window manager the page moves and sizes the window itself
  // with the pointer's moves.
  function setupTitleBar() {
    var drag = null, sending = false, dx = 0, dy = 0, width = 0, height = 0;
    function flush() {
      if (sending || (dx === 0 && dy === 0 && width === window.innerWidth && height === window.innerHeight)) return;
      sending = true;
      var x = dx, y = dy;
      dx = dy = 0;
      Native.moveWindow(x, y, width, height)
        .then(function () { sending = false; flush(); }, function () { sending = false; });
    }
    function start(e, edges) {
      if (e.button !== 0 || state.maximized) return;
      e.preventDefault();
      var mine = { edges: edges, x: e.screenX, y: e.screenY, page: false };
      drag = mine;
      width = window.innerWidth;
      height = window.innerHeight;
      Native.startWindowDrag(edges).then(function (who) {
        if (drag === mine && who === 'page') mine.page = true;
        else if (drag === mine) drag = null;
      }, function () { if (drag === mine) mine.page = true; });
    }
    $('drag-area').addEventListener('mousedown', function (e) { start(e, ''); });
    document.querySelectorAll('.resize-edge').forEach(function (edge) {
      edge.addEventListener('mousedown', function (e) { start(e, edge.dataset.edges); });
    });
    window.addEventListener('mousemove', function (e) {
      if (!drag || !drag.page) return;
      var mx = e.screenX - drag.x, my = e.screenY - drag.y;
      drag.x = e.screenX;
      drag.y = e.screenY;
      var edges = drag.edges;
      if (!edges) {
        dx += mx;
        dy += my;
      } else {
        // An edge on the left or the top moves the window as it resizes it;
        // never below the smallest layout.
        if (/left/.test(edges)) {
          var w = Math.max(MIN_WIDTH, width - mx);
          dx += width - w;
          width = w;
        } else if (/right/.test(edges)) {
          width = Math.max(MIN_WIDTH, width + mx);
        }
        if (/top/.test(edges)) {
          var h = Math.max(MIN_HEIGHT, height - my);
          dy += height - h;
          height = h;
        } else if (/bottom/.test(edges)) {
          height = Math.max(MIN_HEIGHT, height + my);
        }
      }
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
    document.body.classList.toggle('maximized', state.maximized);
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
