// The modes screen: the five modes, their names, bound programs, export and import.
(function () {
  'use strict';
  var state = App.state;
  var t = App.t;
  var $ = App.$;
  var toast = App.toast;
  var quietly = App.quietly;

  function modeName(index) {
    var m = state.modes.filter(function (x) { return x.index === index; })[0];
    // The shipped names follow the language; a name the user gave stays.
    if (!m || !m.name || /^Mode \d+$/.test(m.name)) return t('mode') + ' ' + (index + 1);
    return m.name;
  }

  function loadConfiguration() {
    return Profiles.query(Profiles.CONFIGURATION, '/conf').then(function (nodes) {
      var conf = nodes[0];
      state.modes = Array.prototype.map.call(conf.querySelectorAll('modeSetting > modes > mode'), function (m) {
        return { index: Number(m.getAttribute('index')), name: m.getAttribute('name') || '', bindingProcess: m.getAttribute('bindingProcess') || '' };
      });
      var sys = conf.querySelector('system');
      if (sys) state.system = { speed: Number(sys.getAttribute('speed')), lines: Number(sys.getAttribute('lines')), doubleClick: Number(sys.getAttribute('doubleClick')) };
    });
  }

  function renderModes() { App.keepingFocus($('mode-cards'), drawModes); }

  function drawModes() {
    var box = $('mode-cards');
    box.innerHTML = '';
    state.modes.forEach(function (m) {
      var card = document.createElement('div');
      card.className = 'card mode-card' + (m.index === state.activeMode ? ' selected' : '');
      card.dataset.mode = String(m.index);
      card.innerHTML = '<h2><span class="name"></span><span class="active-tag"></span></h2>' +
        '<div class="label bound-label"></div><div class="binding"></div>' +
        '<div class="row"><button class="activate requires-device"></button><button class="bind secondary"></button>' +
        '<button class="unbind secondary"></button></div>' +
        '<div class="row"><button class="export secondary"></button><button class="import secondary"></button>' +
        '<button class="reset secondary"></button></div>';
      card.querySelector('.name').textContent = modeName(m.index);
      card.querySelector('.active-tag').textContent = m.index === state.activeMode ? '● ' + t('active') : '';
      card.querySelector('.bound-label').textContent = m.bindingProcess ? t('boundTo') : t('notBound');
      card.querySelector('.binding').textContent = m.bindingProcess;
      var buttons = { activate: 'activate', bind: 'chooseProgram', unbind: 'unbind', export: 'exportProfile', import: 'importProfile', reset: 'resetProfile' };
      for (var cls in buttons) card.querySelector('.' + cls).textContent = t(buttons[cls]);
      card.querySelector('.activate').disabled = m.index === state.activeMode;
      if (m.index >= state.caps.modes) {
        card.classList.add('unavailable');
        App.unavailable(card.querySelector('.activate'), true);
        App.unavailable(card.querySelector('.bind'), true);
      }
      card.querySelector('.unbind').disabled = !m.bindingProcess;
      card.querySelector('.activate').addEventListener('click', function () {
        state.userMode = m.index;
        state.programMode = null;
        App.device.switchMode(m.index);
      });
      card.querySelector('.bind').addEventListener('click', function () {
        quietly(Native.call('openFileDialogExe').then(function (path) { return bindProgram(m, path); }));
      });
      card.querySelector('.unbind').addEventListener('click', function () { quietly(bindProgram(m, '')); });
      card.querySelector('.export').addEventListener('click', function () {
        quietly(Native.call('saveFileDialog').then(function (file) {
          if (!/\.pfd$/i.test(file)) file += '.pfd';
          return Profiles.exportTo(m.index, file);
        }).then(function () { toast(t('exported'), 'ok'); }));
      });
      card.querySelector('.import').addEventListener('click', function () {
        quietly(Native.call('openFileDialog').then(function (file) { return Profiles.importFrom(m.index, file); })
          .then(function () { toast(t('imported'), 'ok'); return afterProfileReplaced(m.index); }));
      });
      card.querySelector('.reset').addEventListener('click', function () {
        quietly(Profiles.reset(m.index).then(function () { toast(t('resetDone'), 'ok'); return afterProfileReplaced(m.index); }));
      });
      box.appendChild(card);
    });
    $('mode-badge').textContent = t('mode') + ': ' + modeName(state.activeMode);
  }

  // A whole profile document was replaced: the mouse follows when it is the active mode.
  function afterProfileReplaced(mode) {
    if (mode === state.activeMode && state.dev) return App.device.switchMode(mode);
    App.renderAll();
  }

  // The process monitor reads the bindings when the configuration changes.
  function bindProgram(m, path) {
    return Profiles.modify(Profiles.CONFIGURATION, '/conf/modeSetting/modes/mode[@index="' + m.index + '"]', { bindingProcess: path })
      .then(function () { return Native.call('confChanged'); })
      .then(function () {
        m.bindingProcess = path;
        renderModes();
        App.announce(path ? modeName(m.index) + ': ' + t('boundTo') + ' ' + path : modeName(m.index) + ': ' + t('notBound'));
      });
  }

  function onProcessChanged(index, running) {
    var mode = Number(index);
    if (running) {
      if (state.programMode === null) state.userMode = state.activeMode;
      state.programMode = mode;
      if (mode !== state.activeMode) App.device.switchMode(mode, t('programStarted'));
    } else if (state.programMode === mode) {
      state.programMode = null;
      if (state.userMode !== state.activeMode) App.device.switchMode(state.userMode, t('programStopped'));
    }
  }

  App.modes = {
    loadConfiguration: loadConfiguration,
    modeName: modeName,
    onProcessChanged: onProcessChanged,
    renderModes: renderModes
  };
})();
