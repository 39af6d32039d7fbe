#!/usr/bin/env python3
"""One user action, measured inside the page: a DPI slider released on the
performance screen of the staged client (shown under the X server, as a
user's would be).

- latency: from the slider's change event to the simulated mouse holding
  the new DPI, timed in the page with performance.now(); the page asks the
  mouse itself (readDevicesProp, uncounted) until it holds the value;
- commands: every page command the action sends, up to and including its
  save of the profile documents;
- baseline: one bare page round trip ("goback" with no history: the native
  side does nothing) in the same run, alternated with the actions.

usage: xvfb-run -a /usr/bin/python3 bench/slider_release.py [BUILD] [ROUNDS]
"""

import json
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), '..', 'tests', 'e2e'))
from client_driver import Client, ProgramFolder  # noqa: E402

MOUSE = 'HX\\VID_F0D1&PID_0001&MI_01\\0'

# The page's commands, counted: Native.call goes through window.cefQuery.
INSTRUMENT = r"""
(function () {
  if (window.__bench) return true;
  var original = window.cefQuery;
  window.__bench = {calls: [], original: original};
  window.cefQuery = function (o) {
    var name = o.request;
    try { name = JSON.parse(o.request).funcname || name; } catch (e) {}
    window.__bench.calls.push(name);
    return original.apply(this, arguments);
  };
  return true;
})()
"""

# One round: a bare round trip, then the slider of stage 1 released at
# `dpi`; resolves with the times and what was sent once the save is done.
ROUND = r"""
(function (dpi, mouse) {
  var b = window.__bench;
  function raw(request) {
    return new Promise(function (ok, fail) {
      b.original({request: JSON.stringify(request), onSuccess: ok,
                  onFailure: function (c, m) { fail(new Error(m)); }});
    });
  }
  function stageDpi() {
    return raw({funcname: 'readDevicesProp', HardwareID: mouse, DevicePath: '',
                PARAMID: 16, PARAMSIZE: 42}).then(function (hex) {
      var bytes = hex.split(',').map(function (x) { return parseInt(x, 16); });
      return bytes[2] | (bytes[3] << 8);
    });
  }
  var t0 = performance.now();
  return raw({funcname: 'goback'}).then(function () {
    var bare = performance.now() - t0;
    // The slider steps through the values the mouse takes: its position
    // is the value's index among them.
    var range = document.querySelector('.dpi-stage[data-index="0"] .dpi-slider.x');
    var values = MouseShape.dpiValues(App.state.mouse.profiles[App.state.activeMode]);
    b.calls = [];
    var start = performance.now();
    range.value = String(values.indexOf(dpi));
    range.dispatchEvent(new Event('change'));
    return (function poll() {
      return stageDpi().then(function (now) {
        return now === dpi ? performance.now() - start : poll();
      });
    })().then(function (held) {
      // The save comes a moment after the last edit; the action is over
      // once it has been sent and answered.
      return (function waitSave() {
        return new Promise(function (r) { setTimeout(r, 50); }).then(function () {
          return b.calls.indexOf('savexml') >= 0 && Native.pendingCount() === 0
            ? {bare: bare, held: held, calls: b.calls.slice()} : waitSave();
        });
      })();
    });
  });
})(%d, %s)
"""


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else 'build'
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    os.environ.setdefault('TESK_STAGE_DIR', os.path.join(os.path.abspath(build), 'stage'))
    folder = ProgramFolder()
    client = Client(folder)
    try:
        client.click('#nav button[data-screen="performance"]')
        client.wait_js("!!document.querySelector('.dpi-stage[data-index=\"0\"] .dpi-slider.x')")
        client.js(INSTRUMENT)
        bare, held, counts, sent = [], [], [], None
        for i in range(rounds):
            dpi = 900 + 50 * (i % 20)
            r = client.js(ROUND % (dpi, json.dumps(MOUSE)))
            bare.append(r['bare'])
            held.append(r['held'])
            counts.append(len(r['calls']))
            sent = r['calls']
        b, h = statistics.median(bare), statistics.median(held)
        print('slider release: %d page commands per action (%s)' % (statistics.median(counts),
                                                                    ', '.join(sent)))
        print('slider release to the mouse holding the DPI: %.1f ms; bare page round trip '
              '%.2f ms; ratio %.1f (medians of %d)' % (h, b, h / b, rounds))
    finally:
        client.stop()
        folder.remove()


if __name__ == '__main__':
    main()
