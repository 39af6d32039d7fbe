// The chooser of a program for a mode: the programs running now and the
// applications installed ("listPrograms"), narrowed by what the user types,
// with a file dialog as the last resort. A modal <dialog>: the rest of the
// page is out of reach while it is open, Escape closes it, and the focus
// goes back to where the user opened it.
(function () {
  'use strict';
  var t = App.t;
  var $ = App.$;
  var programs = [];   // [{ name, path, running }] as listPrograms answered
  var chosen = null;   // called with the path the user chose
  var focusBack = null;
  var asked = 0;       // the list asked for last: an older answer is dropped

  function dialog() { return $('program-chooser'); }

  function setState(text) {
    var el = $('program-list-state');
    el.textContent = text;
    el.hidden = !text;
  }

  function drawList() {
    var words = $('program-filter').value.toLowerCase().split(/\s+/).filter(Boolean);
    var shown = programs.filter(function (p) {
      var text = (p.name + ' ' + p.path).toLowerCase();
      return words.every(function (w) { return text.indexOf(w) >= 0; });
    });
    var list = $('program-list');
    list.innerHTML = '';
    shown.forEach(function (p) {
      var item = document.createElement('li');
      var button = document.createElement('button');
      button.type = 'button';
      button.className = 'program-entry secondary';
      button.dataset.path = p.path;
      // Its name is what it shows (name, "running", path), blanks between.
      button.innerHTML = '<span class="name"></span> <span class="running"></span> <span class="path"></span>';
      button.querySelector('.name').textContent = p.name;
      button.querySelector('.running').textContent = p.running ? t('programRunning') : '';
      button.querySelector('.path').textContent = p.path;
      button.addEventListener('click', function () { finish(p.path); });
      item.appendChild(button);
      list.appendChild(item);
    });
    if (programs.length) setState(shown.length ? '' : t('programNone'));
  }

  // Up and Down move between the filter and the entries.
  function onListKey(e) {
    if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return;
    var stops = [$('program-filter')].concat(Array.prototype.slice.call($('program-list').querySelectorAll('button')));
    var at = stops.indexOf(document.activeElement);
    if (at < 0) return;
    var next = stops[at + (e.key === 'ArrowDown' ? 1 : -1)];
    if (!next) return;
    e.preventDefault();
    next.focus();
  }

  // Closes the chooser; with a path, binds it.
  function finish(path) {
    var done = chosen;
    chosen = null;
    if (dialog().open) dialog().close();
    if (done && path) done(path);
  }

  // The file dialog instead: the chooser closes first, and a cancelled
  // dialog binds nothing.
  function browse() {
    var done = chosen;
    finish(null);
    App.quietly(Native.call('openFileDialogExe').then(function (path) { if (done) done(path); }));
  }

  // Opens the chooser for the mode called `modeName`; `onChosen(path)` binds
  // the program chosen, `restoreFocus()` puts the focus back once it closes.
  function open(modeName, onChosen, restoreFocus) {
    chosen = onChosen;
    focusBack = restoreFocus;
    programs = [];
    $('program-chooser-for').textContent = t('programChooserFor', modeName);
    $('program-filter').value = '';
    drawList();
    setState(t('programLooking'));
    dialog().showModal();
    $('program-filter').focus();
    var ask = ++asked;
    Native.call('listPrograms').then(function (text) {
      if (ask !== asked) return;
      programs = JSON.parse(text).filter(function (p) { return p && typeof p.path === 'string' && p.path; });
      drawList();
    }).catch(function () {
      if (ask === asked) setState(t('programListFailed'));
    });
  }

  function setupChooser() {
    $('program-filter').addEventListener('input', drawList);
    dialog().addEventListener('keydown', onListKey);
    $('program-browse').addEventListener('click', browse);
    $('program-cancel').addEventListener('click', function () { finish(null); });
    // Escape, the cancel button or a choice: the focus goes back.
    dialog().addEventListener('close', function () {
      chosen = null;
      ++asked;
      var back = focusBack;
      focusBack = null;
      if (back) back();
    });
  }

  App.programChooser = { open: open, setupChooser: setupChooser };
})();
