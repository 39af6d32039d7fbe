// The settings screen: the client's own settings (autostart, language, close
// button, hot keys), and online updates: where they come from in this copy
// (getUpdateState) and what a check the user started came to (checkUpdate).
(function () {
  'use strict';
  var state = App.state;
  var t = App.t;
  var $ = App.$;
  var quietly = App.quietly;

  function loadConf() {
    return Native.call('getConf').then(function (text) {
      state.conf = JSON.parse(text)[0] || {};
      I18n.setLanguage(state.conf.language);
      renderSettings();
    });
  }

  // "Ctrl+Alt+M,\u0001": the combination and whether it is bound.
  function hotkeyOf(value) {
    var at = (value || '').lastIndexOf(',');
    if (at < 0) return { keys: value || '', bound: null };
    return { keys: value.slice(0, at), bound: value.charAt(at + 1) === '\u0001' };
  }
  // A key is shown active only when the desktop bound it; no key, none.
  function showHotkey(id, value) {
    var h = hotkeyOf(value);
    $(id).value = h.keys;
    var stateEl = $(id + '-state');
    var none = !h.keys || h.bound === null;
    stateEl.textContent = none ? t('hotkeyNone') : (h.bound ? t('hotkeyBound') : t('hotkeyRefused'));
    stateEl.className = 'hotkey-state ' + (none ? '' : (h.bound ? 'ok' : 'bad'));
  }

  function renderSettings() {
    var c = state.conf;
    $('set-autostart').checked = c.autoStart === 'true';
    $('set-language').value = c.language || '';
    if ($('set-language').selectedIndex < 0) $('set-language').value = '';
    // Keeping running in the tray is offered only where the desktop has one.
    var tray = (state.session || {}).tray !== false;
    $('set-close').querySelector('option[value="hide"]').disabled = !tray;
    $('set-close').value = c.closeFunc === 'closeapp' || !tray ? 'closeapp' : 'hide';
    $('close-no-tray').hidden = tray;
    // The mice served now: the user's choice, else this copy's default.
    $('set-device-library').value = (state.session || {}).deviceLibrary || c.deviceLibrary || 'libhx-ratbag.so';
    showHotkey('set-showconf', c.showConf);
    $('set-version').textContent = c.version || '–';
    renderUpdates();
    var reach = (state.session || {}).hotkeys;
    $('hotkeys-reach').hidden = reach !== 'xApplications' && reach !== 'desktop';
    $('hotkeys-reach').textContent = reach === 'xApplications' ? t('hotkeysXOnly')
      : reach === 'desktop' ? t('hotkeysDesktop') : '';
  }

  // Where hot keys and recording reach in this session (a Wayland session
  // lets an X program see only X programs' keys).
  function loadSession() {
    return Native.call('getSession').then(function (text) {
      state.session = JSON.parse(text);
    });
  }

  // ---- online updates --------------------------------------------------

  // The client gives a check 60 s; should its answer never come (the page
  // was reloaded meanwhile, say), the page stops waiting a little later.
  var CHECK_PATIENCE_MS = 75000;

  // What the answer of "checkUpdate" says, by its outcome: the text, and
  // whether it is a failure.
  var OUTCOMES = {
    checking: { key: 'checking' },
    latest: { key: 'checkLatest' },
    found: { key: 'checkFound', versionKey: 'checkFoundVersion' },
    dialogOpen: { key: 'checkWindowOpen' },
    packageManager: { key: 'checkPackageManager', versionKey: 'checkPackageManagerVersion' },
    off: { key: 'updatesNotSetUp' },
    unreachable: { key: 'checkUnreachable', bad: true },
    serviceError: { key: 'checkServiceError', bad: true },
    unreadable: { key: 'checkUnreadable', bad: true },
    unsigned: { key: 'checkUnsigned', bad: true },
    badSignature: { key: 'checkBadSignature', bad: true },
    expired: { key: 'checkExpired', bad: true },
    stale: { key: 'checkStale', bad: true },
    noAnswer: { key: 'checkNoAnswer', bad: true },
    notStarted: { key: 'checkNotStarted', bad: true }
  };

  // Where updates come from in this copy: none without an update key; the
  // system's package manager for an installed copy's program.
  function loadUpdateState() {
    return Native.call('getUpdateState').then(function (text) {
      state.updates = JSON.parse(text);
      renderUpdates();
    });
  }

  function renderUpdates() {
    var u = state.updates;
    if (!u) return;  // not known yet: no button, no words
    var installed = u.installedCopy === true;
    var configured = u.configured === true;
    $('check-update').hidden = !configured;
    var source = !configured ? (installed ? 'updatesByPackageManager' : 'updatesNotSetUp')
      : (installed ? 'installedUpdates' : '');
    $('update-source').hidden = !source;
    $('update-source').textContent = source ? t(source) : '';
    renderCheck();
  }

  // The answer as the page shows it; an answer that is no outcome (an
  // older client's "checkUpdate success") says nothing more.
  function readOutcome(text) {
    try {
      var answer = JSON.parse(text);
      if (answer && typeof answer.outcome === 'string') return answer;
    } catch (e) { /* not an outcome */ }
    return null;
  }

  function renderCheck() {
    var check = state.updateCheck;
    var how = check && OUTCOMES[check.outcome];
    var status = $('update-status');
    status.hidden = !how;
    $('update-details').hidden = !how || !check.details;
    if (!how) return;
    var version = typeof check.version === 'string' ? check.version : '';
    status.textContent = version && how.versionKey ? t(how.versionKey, version) : t(how.key);
    status.classList.toggle('bad', !!how.bad);
    $('update-details-text').textContent = check.details || '';
  }

  function checkForUpdates() {
    var button = $('check-update');
    if (button.disabled) return;
    button.disabled = true;
    var settled = false;
    var timer = null;
    var finish = function (answer) {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      button.disabled = false;
      state.updateCheck = answer;
      $('update-details').open = false;
      renderCheck();
    };
    state.updateCheck = { outcome: 'checking' };
    renderCheck();
    timer = setTimeout(function () { finish({ outcome: 'noAnswer' }); }, CHECK_PATIENCE_MS);
    Native.call('checkUpdate').then(function (text) {
      finish(readOutcome(text));
    }, function (error) {
      finish({ outcome: 'notStarted', details: error.message });
    });
  }

  function setConf(key, value) {
    return Native.call('setConf', { confKey: key, confValue: value }).then(function (answer) {
      state.conf[key] = value;
      return answer;
    });
  }

  // The program loads the chosen device library at once and the page lists
  // its mice; the session then names it.
  function useLibrary(name) {
    return setConf('deviceLibrary', name).then(loadSession).then(App.renderAll);
  }

  function setupSettings() {
    $('set-autostart').addEventListener('change', function (e) { quietly(setConf('autoStart', e.target.checked ? 'true' : 'false')); });
    $('set-language').addEventListener('change', function (e) {
      quietly(setConf('language', e.target.value).then(function () { I18n.setLanguage(e.target.value); App.renderAll(); }));
    });
    $('set-close').addEventListener('change', function (e) { quietly(setConf('closeFunc', e.target.value)); });
    // The program loads the chosen library at once and the page lists its mice.
    $('set-device-library').addEventListener('change', function (e) { quietly(useLibrary(e.target.value)); });
    [['set-showconf', 'showConf']].forEach(function (h) {
      var input = $(h[0]);
      input.addEventListener('focus', function () { input.classList.add('capturing'); });
      input.addEventListener('blur', function () { input.classList.remove('capturing'); });
      input.addEventListener('keydown', function (e) {
        var leave = Keys.leavesKeyField(e);
        if (leave === 'move') return;
        e.preventDefault();
        if (leave === 'cancel') return input.blur();
        var text = Keys.hotkeyText(e);
        if (!text) return;
        input.blur();
        quietly(Native.call('setConf', { confKey: h[1], confValue: text }).then(function (flag) {
          state.conf[h[1]] = text + ',' + flag;
          showHotkey(h[0], state.conf[h[1]]);
        }));
      });
    });
    $('check-update').addEventListener('click', checkForUpdates);
    // Asked apart from the other reads: the page shows without it.
    quietly(loadUpdateState());
  }

  App.settings = {
    loadSession: loadSession,
    loadConf: loadConf,
    useLibrary: useLibrary,
    loadUpdateState: loadUpdateState,
    renderSettings: renderSettings,
    setupSettings: setupSettings
  };
})();
