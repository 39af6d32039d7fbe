// The modes screen: a mode for each of the mouse's profiles (the demo
// mouse's five), their names (the mouse's own where it keeps them), whether
// each is switched on, bound programs (chosen in js/program_chooser.js),
// export and import.
(function () {
  'use strict';
  var state = App.state;
  var t = App.t;
  var $ = App.$;
  var toast = App.toast;
  var quietly = App.quietly;

  function modeName(index) {
    // A profile the mouse names itself is called so.
    var profile = state.mouse && state.mouse.profiles[index];
    if (profile && profile.name) return profile.name;
    var m = state.modes.filter(function (x) { return x.index === index; })[0];
    // The shipped names follow the language; a name the user gave stays.
    if (!m || !m.name || /^Mode \d+$/.test(m.name)) return t('mode') + ' ' + (index + 1);
    return m.name;
  }

  // One mode a profile: a mouse with more profiles than the configuration
  // has modes gets the others (bound to no program until the user binds
  // one); one with fewer shows its own.
  function followMouse(mouse) {
    var count = mouse.profiles.length;
    for (var i = state.modes.length; i < count; i++)
      state.modes.push({ index: i, name: '', bindingProcess: '', unsaved: true });
  }
  function shownModes() {
    var count = state.mouse ? state.mouse.profiles.length : DeviceMap.MODES;
    return state.modes.filter(function (m) { return m.index < count; });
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
    shownModes().forEach(function (m) {
      var profile = state.mouse && state.mouse.profiles[m.index];
      var off = !!profile && profile.enabled === false;
      var card = document.createElement('div');
      card.className = 'card mode-card' + (m.index === state.activeMode ? ' selected' : '');
      card.dataset.mode = String(m.index);
      card.innerHTML = '<h2><span class="name"></span><span class="active-tag"></span></h2>' +
        '<div class="label bound-label"></div><div class="binding"></div>' +
        '<div class="row"><button class="activate requires-device"></button><button class="bind secondary"></button>' +
        '<button class="unbind secondary"></button><button class="toggle secondary requires-device"></button></div>' +
        '<div class="row"><button class="export secondary"></button><button class="import secondary"></button>' +
        '<button class="reset secondary"></button></div>';
      card.querySelector('.name').textContent = modeName(m.index);
      card.querySelector('.active-tag').textContent = m.index === state.activeMode ? '● ' + t('active')
        : off ? '○ ' + t('profileOff') : '';
      card.classList.toggle('off', off);
      // The mouse's profiles that can be switched off, and named.
      var toggle = card.querySelector('.toggle');
      toggle.textContent = off ? t('enableProfile') : t('disableProfile');
      toggle.hidden = !profile || !profile.canDisable;
      toggle.disabled = !off && m.index === state.activeMode;
      toggle.addEventListener('click', function () { setEnabled(m.index, off); });
      if (state.caps.renameProfiles && profile) {
        var rename = document.createElement('input');
        rename.className = 'rename requires-device';
        rename.maxLength = 64;
        rename.value = profile.name || '';
        rename.placeholder = t('mode') + ' ' + (m.index + 1);
        rename.setAttribute('aria-label', t('modeNameOf', modeName(m.index)));
        rename.addEventListener('change', function () { renameProfile(m.index, rename.value.trim()); });
        card.querySelector('h2').after(rename);
      }
      card.querySelector('.bound-label').textContent = m.bindingProcess ? t('boundTo') : t('notBound');
      card.querySelector('.binding').textContent = m.bindingProcess;
      var buttons = { activate: 'activate', bind: 'chooseProgram', unbind: 'unbind', export: 'exportProfile', import: 'importProfile', reset: 'resetProfile' };
      for (var cls in buttons) card.querySelector('.' + cls).textContent = t(buttons[cls]);
      card.querySelector('.activate').disabled = m.index === state.activeMode || off;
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
        App.programChooser.open(modeName(m.index), function (path) { quietly(bindProgram(m, path)); }, function () {
          var bind = document.querySelector('.mode-card[data-mode="' + m.index + '"] .bind');
          if (bind) bind.focus();
        });
      });
      card.querySelector('.unbind').addEventListener('click', function () { quietly(bindProgram(m, '')); });
      card.querySelector('.export').addEventListener('click', function () {
        // The dialog adds ".pfd" to a name typed without it, before it asks
        // about replacing a file: the path it answers is the one to write.
        quietly(Native.call('saveFileDialog').then(function (file) {
          return Profiles.exportTo(m.index, file);
        }).then(function () { toast(t('exported'), 'ok'); }));
      });
      card.querySelector('.import').addEventListener('click', function () {
        quietly(Native.call('openFileDialog').then(function (file) { return Profiles.importFrom(m.index, file); })
          .then(function () { return afterProfileReplaced(m.index); })
          .then(function () { toast(t('imported'), 'ok'); }));
      });
      // A reset can be taken back: the mode's settings as they were are
      // kept for its Undo.
      card.querySelector('.reset').addEventListener('click', function () {
        quietly(Profiles.readProfile(m.index).then(function (before) {
          return Profiles.reset(m.index).then(function () { return afterProfileReplaced(m.index); })
            .then(function () {
              toast(t('resetDone'), 'ok', { undo: function () {
                quietly(Profiles.restore(m.index, before).then(function () { return afterProfileReplaced(m.index); }));
              } });
            });
        }));
      });
      box.appendChild(card);
    });
    $('mode-badge').textContent = t('mode') + ': ' + modeName(state.activeMode);
  }

  // A whole profile document was replaced (an import, a reset): the mouse
  // takes it, in that mode where it keeps each mode, and shows it.
  function afterProfileReplaced(mode) {
    return App.device.putModeOnMouse(mode).then(App.renderAll);
  }

  function setEnabled(index, on) {
    if (!state.dev) return;
    quietly(state.dev.change({ profile: index, enabled: on }).then(App.device.reloadMouse));
  }
  function renameProfile(index, name) {
    if (!state.dev) return;
    quietly(state.dev.change({ profile: index, name: name }).then(App.device.reloadMouse));
  }

  // The process monitor reads the bindings when the configuration changes.
  // A mode past the configuration's gets its entry the first time it is bound.
  function bindProgram(m, path) {
    var entry = m.unsaved
      ? Profiles.add(Profiles.CONFIGURATION, '/conf/modeSetting/modes', 'mode',
        { index: m.index, name: 'Mode ' + (m.index + 1), profile: Profiles.profilePath(m.index), bindingProcess: path })
        .then(function () { m.unsaved = false; })
      : Profiles.modify(Profiles.CONFIGURATION, '/conf/modeSetting/modes/mode[@index="' + m.index + '"]', { bindingProcess: path });
    return entry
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
    followMouse: followMouse,
    loadConfiguration: loadConfiguration,
    modeName: modeName,
    onProcessChanged: onProcessChanged,
    renderModes: renderModes
  };
})();
