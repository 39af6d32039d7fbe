#!/usr/bin/env python3
"""A DPI change on a mouse of ratbagd's, measured inside the page: the
staged client (shown under the X server) with libhx-ratbag.so, and the real
ratbagd (its developer edition, built by the tests: build/ratbagd-devel/)
serving the test mouse with X and Y apart (tests/ratbag/test_mice/xy_leds)
on a private system bus.

- latency: from the stage's change event in the page to the daemon holding
  the value: the library answers the page's changeDevice once it has set the
  resolution, committed and read the value back from the daemon, so that
  answer marks it (performance.now());
- D-Bus calls per action: every method call to the daemon while the rounds
  run (dbus-monitor on the private bus), less the baseline's own;
- baseline: one bare property set and commit from a client of its own
  (Python, one connection kept open for the whole run) plus one bare page
  round trip ("goback" with no history), each in the same run, alternated
  with the actions. The target is at most twice that.

usage: xvfb-run -a /usr/bin/python3 bench/ratbag_dpi.py [BUILD] [ROUNDS]
"""

import asyncio
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), '..', 'tests', 'e2e'))
from client_driver import Client, ProgramFolder  # noqa: E402
import ratbag_bus  # noqa: E402

from dbus_next import Message, Variant  # noqa: E402
from dbus_next.aio import MessageBus  # noqa: E402

# One round: stage 1's X set as the user does it; resolves with the time
# until the change is answered (the daemon holds the value).
ROUND = r"""
(function (dpi) {
  var original = window.cefQuery;
  return new Promise(function (done) {
    var start;
    window.cefQuery = function (o) {
      if (JSON.parse(o.request).funcname === 'changeDevice') {
        var ok = o.onSuccess;
        o.onSuccess = function (answer) {
          window.cefQuery = original;
          done(performance.now() - start);
          return ok(answer);
        };
      }
      return original.apply(this, arguments);
    };
    var value = document.querySelector('.dpi-stage[data-index="0"] .dpi-value.x');
    start = performance.now();
    value.value = String(dpi);
    value.dispatchEvent(new Event('change'));
  });
})(%d)
"""

# One bare page round trip: "goback" with no history answers at once.
ROUND_TRIP = r"""
new Promise(function (done) {
  var start = performance.now();
  window.cefQuery({ request: JSON.stringify({ funcname: 'goback' }), persistent: false,
    onSuccess: function () { done(performance.now() - start); },
    onFailure: function () { done(performance.now() - start); } });
})
"""


class BareClient:
    """Another program's kept connection: a resolution set and a commit."""

    def __init__(self, address, device):
        self.loop = asyncio.new_event_loop()
        asyncio.set_event_loop(self.loop)
        self.bus = self.loop.run_until_complete(MessageBus(bus_address=address).connect())
        sysname = device.rsplit('/', 1)[1]
        self.resolution = '/org/freedesktop/ratbag1/resolution/%s/p0/r1' % sysname
        self.device = device

    def set_and_commit(self, x, y):
        async def once():
            start = time.perf_counter()
            await self.bus.call(Message(destination='org.freedesktop.ratbag1', path=self.resolution,
                                        interface='org.freedesktop.DBus.Properties', member='Set',
                                        signature='ssv',
                                        body=['org.freedesktop.ratbag1.Resolution', 'Resolution',
                                              Variant('v', Variant('(uu)', [x, y]))]))
            await self.bus.call(Message(destination='org.freedesktop.ratbag1', path=self.device,
                                        interface='org.freedesktop.ratbag1.Device', member='Commit'))
            return (time.perf_counter() - start) * 1000
        return self.loop.run_until_complete(once())

    def close(self):
        self.bus.disconnect()
        self.loop.run_until_complete(self.bus.wait_for_disconnect())
        self.loop.close()


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else 'build'
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    os.environ.setdefault('TESK_STAGE_DIR', os.path.join(os.path.abspath(build), 'stage'))
    ratbag_bus.DEVEL = os.path.join(os.path.abspath(build), 'ratbagd-devel', 'ratbagd.devel')
    missing = ratbag_bus.devel_missing()
    if missing:
        sys.exit('ratbag_dpi: ' + missing)
    bus = ratbag_bus.PrivateSystemBus()
    bus.start_devel()
    device = bus.load_mouse('xy_leds')
    folder = ProgramFolder()
    conf = folder.file('Resources/profiles/conf.xml')
    with open(conf, encoding='utf-8') as f:
        text = f.read()
    with open(conf, 'w', encoding='utf-8') as f:
        f.write(text.replace('deviceLibrary=""', 'deviceLibrary="libhx-ratbag.so"'))
    env = bus.environment()
    env['XDG_DATA_HOME'] = os.path.join(folder.root, 'data')
    client = Client(folder, env)
    bare_client = BareClient(bus.address, device)
    monitor = None
    try:
        client.click('#nav button[data-screen="performance"]')
        client.wait_js("!!document.querySelector('.dpi-stage[data-index=\"0\"] .dpi-value.x')", 15)
        monitor = subprocess.Popen(['dbus-monitor', '--address', bus.address,
                                    "type='method_call',destination='org.freedesktop.ratbag1'"],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        time.sleep(0.5)
        page, bare, trip = [], [], []
        for i in range(rounds):
            page.append(client.js(ROUND % (500 + 50 * (i % 10))))
            client.wait_js('Native.pendingCount() === 0', 10)
            bare.append(bare_client.set_and_commit(1000 + 100 * (i % 10), 800))
            trip.append(client.js(ROUND_TRIP))
        time.sleep(0.3)
        monitor.terminate()
        out, _ = monitor.communicate(timeout=10)
        # The baseline's two calls a round are not the client's.
        calls = sum(1 for line in out.splitlines() if line.startswith('method call')) - 2 * rounds
        p, b, r = statistics.median(page), statistics.median(bare), statistics.median(trip)
        print('DPI change on a ratbagd mouse (X and Y apart): %.1f D-Bus calls to the daemon per '
              'action (the bare set and commit: 2)' % (calls / rounds))
        print('page change to the daemon holding the DPI: %.2f ms; bare property set + commit %.2f ms '
              '+ bare page round trip %.2f ms = %.2f ms; ratio %.2f (target at most 2; medians of %d, '
              'alternated)' % (p, b, r, b + r, p / (b + r), rounds))
    finally:
        if monitor and monitor.poll() is None:
            monitor.kill()
        bare_client.close()
        client.stop()
        folder.remove()
        bus.stop()


if __name__ == '__main__':
    main()
