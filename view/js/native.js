// The way to the native side: commands through cefQuery as promises, events
// through setMessageCallback, and the window commands of the title bar.
// Every pending command shows in the title bar, but a file dialog, which
// waits for the user; a failure shows a message, but a dialog's cancel.
var Native = (function () {
  'use strict';
  var pending = 0;  // every command not answered yet
  var working = 0;  // those the busy mark is for
  var busyTimer = null;
  var listeners = {};
  var onError = function () {};

  // The commands that open a dialog: the user's to answer, not the
  // program's; closing the dialog answers CANCELLED.
  var DIALOGS = { saveFileDialog: true, openFileDialog: true, openFileDialogExe: true };
  var CANCELLED = 'cancelled';

  function setBusy() {
    var busy = document.getElementById('busy');
    if (!busy) return;
    if (working > 0 && !busyTimer) {
      // Only commands that take a noticeable time show the indicator.
      busyTimer = setTimeout(function () { busy.hidden = working === 0; }, 150);
    } else if (working === 0) {
      clearTimeout(busyTimer);
      busyTimer = null;
      busy.hidden = true;
    }
  }

  // Sends a request text; resolves with the success text, rejects with an
  // Error carrying the failure message. `quiet`: no busy mark while it waits.
  function send(text, quiet) {
    return new Promise(function (resolve, reject) {
      var mark = quiet ? 0 : 1;
      pending++;
      working += mark;
      setBusy();
      var done = function () { pending--; working -= mark; setBusy(); };
      window.cefQuery({
        request: text,
        persistent: false,
        onSuccess: function (response) { done(); resolve(response); },
        onFailure: function (code, message) {
          done();
          var error = new Error(message || ('error ' + code));
          error.code = code;
          reject(error);
        }
      });
    });
  }

  // Sends a request that the native side never answers.
  function fire(text) {
    window.cefQuery({ request: text, persistent: false, onSuccess: function () {}, onFailure: function () {} });
  }

  // One command: `params` become the members of the request beside "funcname".
  // A dialog the user closed rejects with `cancelled` set, and says nothing.
  function call(funcname, params) {
    var request = { funcname: funcname };
    for (var key in params || {}) request[key] = params[key];
    var dialog = DIALOGS[funcname] === true;
    return send(JSON.stringify(request), dialog).catch(function (error) {
      error.funcname = funcname;
      error.cancelled = dialog && error.message === CANCELLED;
      if (!error.cancelled) onError(error);
      throw error;
    });
  }

  // Several listeners per event; the native side keeps one callback per name.
  function on(name, listener) {
    if (!listeners[name]) {
      listeners[name] = [];
      window.setMessageCallback(name, function (args) {
        listeners[name].forEach(function (fn) {
          try { fn.apply(null, args); } catch (e) { console.warn(name + ' listener: ' + e); }
        });
        return true;
      });
    }
    listeners[name].push(listener);
  }

  return {
    call: call,
    on: on,
    setErrorHandler: function (fn) { onError = fn; },
    pendingCount: function () { return pending; },
    moveWindow: function (dx, dy, width, height) {
      return send('moveWindow:' + [dx, dy, width, height].map(Math.round).join(','));
    },
    // The desktop moves (no `edges`) or resizes the window while the button
    // is held: "system"; or the page must do it with moveWindow: "page".
    startWindowDrag: function (edges) {
      return send(JSON.stringify({ funcname: 'startWindowDrag', edges: edges || '' }), true);
    },
    minimize: function () { return send('{"funcname":"minisizeWindow"}'); },
    maximize: function () { fire('{"funcname":"maxsizeWindow"}'); },
    restore: function () { fire('{"funcname":"restoreWindow"}'); }
  };
})();
