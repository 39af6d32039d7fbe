// The page's start: every screen set up, the events of the client wired to
// the screens, the first reads, and the first drawing (renderAll).
(function () {
  'use strict';
  var state = App.state;
  var quietly = App.quietly;

  function renderAll() {
    App.performance.renderPerformance();
    App.buttons.renderButtons();
    App.lighting.renderLighting();
    App.modes.renderModes();
    App.macros.renderMacros();
    App.system.renderSystem();
    App.settings.renderSettings();
    App.device.renderDevices();
  }

  function start() {
    App.chrome.setupTitleBar();
    App.chrome.setupNavigation();
    App.performance.setupPerformance();
    App.buttons.setupButtons();
    App.macros.setupMacros();
    App.system.setupSystem();
    App.settings.setupSettings();
    App.programChooser.setupChooser();
    // Notification 3: the mouse changed outside the page (another program,
    // its own button): it is read again. Any other: the list changed.
    Native.on('devicesChanged', function (code) {
      quietly(Number(code) === 3 ? App.device.reloadMouse() : App.device.refreshDevices());
    });
    Native.on('onDeviceData', App.device.onDeviceData);
    Native.on('macroItem', App.macros.onMacroItem);
    Native.on('onProcessChanged', App.modes.onProcessChanged);
    // The documents and the mouse are read at once: the mouse and its
    // settings show as soon as they are in, and the screens are drawn again
    // with everything once the documents are in too.
    // The page shows when they are in, or failed, and after a moment in
    // any case: the window's own buttons are in the page.
    var show = function () { document.body.classList.add('shown'); };
    setTimeout(show, 1500);
    // The desktop's own mouse settings win over the ones the configuration
    // document last stored, so they are read after it.
    var configuration = App.modes.loadConfiguration().then(function () { return quietly(App.system.loadSystem()); });
    quietly(Promise.all([App.settings.loadConf(), configuration, App.macros.loadMacroNames(),
                         App.device.refreshDevices(), quietly(App.settings.loadSession())])
      .then(function () {
        renderAll();
        state.loaded = true;
        document.body.dataset.ready = 'true';
      })).then(show);
    // The library forwards only some notifications: a slow poll catches
    // every plug and unplug as well.
    setInterval(function () { if (Native.pendingCount() === 0) quietly(App.device.refreshDevices()); }, 2000);
    // Whatever waits is written before the page goes away.
    window.addEventListener('beforeunload', function () { Profiles.save().catch(function () {}); });
  }

  App.renderAll = renderAll;
  I18n.apply(document);
  start();
})();
