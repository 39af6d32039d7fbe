// The page's side of the native bridge, injected at document creation into
// every frame. A frame whose document is below the program folder gets
//   window.cefQuery({request, onSuccess, onFailure, persistent}) -> id
//   window.cefQueryCancel(id)
//   window.setMessageCallback(name, fn)
//   window.teskInstalledCopy: true in a copy the package manager installed
//   (its binaries are updated by the system, not by the client)
// and any other document gets nothing.
//
// The top frame talks to the native side over the web channel. Documents
// from files are each an origin of their own (the engine gives no file
// access across documents), so a sub-frame cannot reach the top frame's
// functions, and neither can a document from elsewhere that the page frames
// or opens. A sub-frame of the program's own relays through the top frame
// by messages that carry TESK_FRAME_SECRET, which only this script knows: a
// foreign document never learns it (its copy of this script ends before
// using it), so its messages are ignored. The top frame answers a frame by
// messages that frame accepts only from its own top window, and tells the
// native side which queries a frame relayed: only the top frame's own may
// hand something to the desktop (after the user's click or key press).
//
// Runs inside a function that also holds qwebchannel.js, TESK_PROGRAM_URL,
// TESK_INSTALLED_COPY and TESK_FRAME_SECRET, so the page's globals stay clean.
'use strict';

if (window.__teskBridgeInstalled)
    return;
Object.defineProperty(window, '__teskBridgeInstalled', {value: true, enumerable: false});

var isLocal = location.protocol === 'file:' && location.href.indexOf(TESK_PROGRAM_URL) === 0;
var isTop = window === window.top;
if (!isLocal)
    return;  // pages from elsewhere get no access to the native side

var EVENTS = ['devicesChanged', 'macroItem', 'currentPropChanged', 'navStateChanged',
              'onDeviceData', 'onProcessChanged'];

function invoke(fn, self, args) {
    try {
        fn.apply(self, args);
    } catch (e) {
        // an exception in a page callback stays with the page
    }
}

var bridge = isTop ? makeTopBridge() : makeFrameBridge();

window.cefQuery = function (options) {
    return bridge.query(options, window);
};
window.cefQueryCancel = function (id) {
    bridge.cancel(id);
};
Object.defineProperty(window, 'teskInstalledCopy', {value: TESK_INSTALLED_COPY, enumerable: false});
window.setMessageCallback = function (name, fn) {
    if (arguments.length === 2 && typeof name === 'string' && typeof fn === 'function')
        bridge.setCallback(name, fn, window);
    return undefined;
};

// The top frame: the channel, the queries of every frame, and one callback
// table for the whole page (the first frame to set a name keeps it).
function makeTopBridge() {
    var router = null;
    var waiting = [];           // calls made before the channel is up
    var pending = new Map();    // id -> {options, owner, frame, frameId}
    var callbacks = new Map();  // name -> {fn, owner} or {frame}
    var nextId = 1;

    function call(fn) {
        if (router)
            fn();
        else
            waiting.push(fn);
    }

    function toFrame(frame, message) {
        try {
            frame.postMessage(message, '*');
        } catch (e) {
            // the frame is gone
        }
    }

    function onAnswer(id, success, code, text) {
        var entry = pending.get(id);
        if (!entry)
            return;
        if (!entry.options.persistent)
            pending.delete(id);
        if (entry.frame) {
            toFrame(entry.frame, {teskAnswer: true, id: entry.frameId, success: success,
                                  code: code, text: text});
            return;
        }
        var o = entry.options;
        if (success) {
            if (typeof o.onSuccess === 'function')
                invoke(o.onSuccess, entry.owner, [text]);
        } else if (typeof o.onFailure === 'function') {
            invoke(o.onFailure, entry.owner, [code, text]);
        }
    }

    function onEvent(name, args) {
        if (EVENTS.indexOf(name) < 0)
            return;
        var entry = callbacks.get(name);
        if (!entry)
            return;  // lost: not kept for a callback set later
        var list = Array.isArray(args) ? args : [];
        if (entry.frame)
            toFrame(entry.frame, {teskEvent: true, name: name, args: list});
        else
            invoke(entry.fn, entry.owner, [list]);
    }

    function send(options, owner, frame, frameId) {
        var id = nextId++;
        var request = String(options.request === undefined ? '' : options.request);
        pending.set(id, {options: options, owner: owner, frame: frame, frameId: frameId});
        call(function () {
            if (pending.has(id))
                router.query(id, request, !!options.persistent, !!frame);
        });
        return id;
    }

    function cancelWhere(test) {
        pending.forEach(function (entry, id) {
            if (test(entry)) {
                pending.delete(id);
                call(function () { router.cancel(id); });
            }
        });
    }

    function releaseFrame(frame) {
        callbacks.forEach(function (entry, name) {
            if (entry.frame === frame)
                callbacks.delete(name);
        });
        cancelWhere(function (entry) { return entry.frame === frame; });
    }

    // A sub-frame of the program's own asks through a message with the
    // secret; anything else that arrives here is not for the bridge.
    window.addEventListener('message', function (event) {
        var m = event.data;
        var frame = event.source;
        if (!m || typeof m !== 'object' || m.teskBridge !== TESK_FRAME_SECRET || !frame
            || frame === window)
            return;
        if (m.op === 'query')
            send({request: m.request, persistent: !!m.persistent}, null, frame, m.id);
        else if (m.op === 'cancel')
            cancelWhere(function (entry) { return entry.frame === frame && entry.frameId === m.id; });
        else if (m.op === 'callback' && typeof m.name === 'string' && !callbacks.has(m.name))
            callbacks.set(m.name, {frame: frame});
        else if (m.op === 'release')
            releaseFrame(frame);
    });

    function connect() {
        if (typeof qt === 'undefined' || !qt.webChannelTransport) {
            setTimeout(connect, 1);
            return;
        }
        new QWebChannel(qt.webChannelTransport, function (channel) {
            router = channel.objects.teskRouter;
            router.answer.connect(onAnswer);
            router.pageEvent.connect(onEvent);
            var calls = waiting;
            waiting = [];
            calls.forEach(function (fn) { fn(); });
            // The native side holds the events raised while the page loaded
            // until it hears this: by then the page's own scripts have run
            // and set their callbacks. Said again after a navigation within
            // the page, which the engine may report as a new load.
            function announceReady() { router.ready(); }
            if (document.readyState === 'loading')
                document.addEventListener('DOMContentLoaded', announceReady);
            else
                announceReady();
            window.addEventListener('hashchange', announceReady);
            window.addEventListener('popstate', announceReady);
        });
    }
    connect();

    return {
        query: function (options, owner) {
            if (options === null || typeof options !== 'object')
                return 0;
            return send(options, owner, null, 0);
        },
        cancel: function (id) {
            if (!pending.delete(id))
                return;
            call(function () { router.cancel(id); });
        },
        setCallback: function (name, fn, owner) {
            if (!callbacks.has(name))
                callbacks.set(name, {fn: fn, owner: owner});
        }
    };
}

// A sub-frame of the program's own: every call goes to the top frame as a
// message; answers and events come back from it.
function makeFrameBridge() {
    var top = window.top;
    var pending = new Map();    // id -> options
    var callbacks = new Map();  // name -> fn
    var nextId = 1;

    function toTop(message) {
        message.teskBridge = TESK_FRAME_SECRET;
        top.postMessage(message, '*');
    }

    window.addEventListener('message', function (event) {
        var m = event.data;
        if (event.source !== top || !m || typeof m !== 'object')
            return;
        if (m.teskAnswer === true) {
            var o = pending.get(m.id);
            if (!o)
                return;
            if (!o.persistent)
                pending.delete(m.id);
            if (m.success) {
                if (typeof o.onSuccess === 'function')
                    invoke(o.onSuccess, window, [m.text]);
            } else if (typeof o.onFailure === 'function') {
                invoke(o.onFailure, window, [m.code, m.text]);
            }
        } else if (m.teskEvent === true && EVENTS.indexOf(m.name) >= 0) {
            var fn = callbacks.get(m.name);
            if (fn)
                invoke(fn, window, [Array.isArray(m.args) ? m.args : []]);
        }
    });
    window.addEventListener('pagehide', function () { toTop({op: 'release'}); });

    return {
        query: function (options) {
            if (options === null || typeof options !== 'object')
                return 0;
            var id = nextId++;
            pending.set(id, options);
            toTop({op: 'query', id: id, persistent: !!options.persistent,
                   request: String(options.request === undefined ? '' : options.request)});
            return id;
        },
        cancel: function (id) {
            if (pending.delete(id))
                toTop({op: 'cancel', id: id});
        },
        setCallback: function (name, fn) {
            if (callbacks.has(name))
                return;
            callbacks.set(name, fn);
            toTop({op: 'callback', name: name});
        }
    };
}
