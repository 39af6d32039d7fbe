// The way to the native side: commands through cefQuery as promises, events
// through setMessageCallback, and the window commands of the title bar.
// Every pending command shows in the title bar; a failure shows a message.
var Native = (function () {
  'use strict';
  var pending = 0;
  var busyTimer = null;
  var listeners = {};
  var onError = function () {};

  function setBusy() {
    var busy = document.getElementById('busy');
    if (!busy) return;
    if (pending > 0 && !busyTimer) {
      // Only commands that take a noticeable time show the indicator.
      busyTimer = setTimeout(function () { busy.hidden = pending === 0; }, 150);
    } else if (pending === 0) {
      clearTimeout(busyTimer);
      busyTimer = null;
      busy.hidden = true;
    }
  }

  // Sends a request text; resolves with the success text, rejects with an
  // Error carrying the failure message.
  function send(text) {
    return new Promise(function (resolve, reject) {
      pending++;
      setBusy();
      var done = function () { pending--; setBusy(); };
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
  function call(funcname, params) {
    var request = { funcname: funcname };
    for (var key in params || {}) request[key] = params[key];
    return send(JSON.stringify(request)).catch(function (error) {
      error.funcname = funcname;
      onError(error);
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
    minimize: function () { return send('{"funcname":"minisizeWindow"}'); },
    maximize: function () { fire('{"funcname":"maxsizeWindow"}'); },
    restore: function () { fire('{"funcname":"restoreWindow"}'); }
  };
})();
