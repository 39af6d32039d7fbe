#!/usr/bin/env python3
"""A DPI change on a mouse of ratbagd's, measured inside the page: the
staged client (shown under the X server) with libhx-ratbag.so, and the
stand-in ratbagd with a Logitech G502 Hero on a private system bus.

- latency: from the stage's change event in the page to the daemon holding
  the value: the library answers the property write once it has set the
  resolution, committed and read the value back from the daemon, so the
  answer to the page's writeDevicesProp marks it (performance.now());
- D-Bus calls per action: every method call to the daemon while the rounds
  run (dbus-monitor on the private bus), divided by the rounds;
- baseline: one bare property set and commit from a client of its own
  (Python, one connection kept open) in the same run, alternated with the
  actions.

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
from ratbag_bus import PrivateSystemBus  # noqa: E402

from dbus_next import Message, Variant  # noqa: E402
from dbus_next.aio import MessageBus  # noqa: E402

RESOLUTION = '/org/freedesktop/ratbag1/resolution/hidraw3/p0/r1'
DEVICE = '/org/freedesktop/ratbag1/device/hidraw3'

# One round: stage 1's value set as the user does it; resolves with the
# time until the property write is answered (the daemon holds the value).
ROUND = r"""
(function (dpi) {
  var original = window.cefQuery;
  return new Promise(function (done) {
    var start;
    window.cefQuery = function (o) {
      if (JSON.parse(o.request).funcname === 'writeDevicesProp') {
        var ok = o.onSuccess;
        o.onSuccess = function (answer) {
          window.cefQuery = original;
          done(performance.now() - start);
          return ok(answer);
        };
      }
      return original.apply(this, arguments);
    };
    var value = document.querySelector('.dpi-stage[data-index="0"] .dpi-value');
    start = performance.now();
    value.value = String(dpi);
    value.dispatchEvent(new Event('change'));
  });
})(%d)
"""


async def bare_set_and_commit(address, values):
    """Times one Set of the resolution and one Commit, each awaited."""
    bus = await MessageBus(bus_address=address).connect()
    times = []
    for dpi in values:
        start = time.perf_counter()
        await bus.call(Message(destination='org.freedesktop.ratbag1', path=RESOLUTION,
                               interface='org.freedesktop.DBus.Properties', member='Set',
                               signature='ssv',
                               body=['org.freedesktop.ratbag1.Resolution', 'Resolution',
                                     Variant('v', Variant('u', dpi))]))
        await bus.call(Message(destination='org.freedesktop.ratbag1', path=DEVICE,
                               interface='org.freedesktop.ratbag1.Device', member='Commit'))
        times.append((time.perf_counter() - start) * 1000)
    bus.disconnect()
    return times


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else 'build'
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    os.environ.setdefault('TESK_STAGE_DIR', os.path.join(os.path.abspath(build), 'stage'))
    bus = PrivateSystemBus()
    bus.start_standin(api=1, devices=['logitech-g502-hero.device:hidraw3'])
    folder = ProgramFolder()
    conf = folder.file('Resources/profiles/conf.xml')
    with open(conf, encoding='utf-8') as f:
        text = f.read()
    with open(conf, 'w', encoding='utf-8') as f:
        f.write(text.replace('deviceLibrary=""', 'deviceLibrary="libhx-ratbag.so"'))
    client = Client(folder, bus.environment())
    monitor = None
    try:
        client.click('#nav button[data-screen="performance"]')
        client.wait_js("!!document.querySelector('.dpi-stage[data-index=\"0\"] .dpi-value')", 15)
        monitor = subprocess.Popen(['dbus-monitor', '--address', bus.address,
                                    "type='method_call',destination='org.freedesktop.ratbag1'"],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        time.sleep(0.5)
        page, bare = [], []
        for i in range(rounds):
            page.append(client.js(ROUND % (500 + 50 * (i % 20))))
            client.wait_js('Native.pendingCount() === 0', 10)
            bare += asyncio.run(bare_set_and_commit(bus.address, [1000 + 50 * (i % 20)]))
        time.sleep(0.3)
        monitor.terminate()
        out, _ = monitor.communicate(timeout=10)
        # The baseline's two calls a round are not the client's.
        calls = sum(1 for line in out.splitlines() if line.startswith('method call')) - 2 * rounds
        p, b = statistics.median(page), statistics.median(bare)
        print('DPI change on a ratbagd mouse: %.1f D-Bus calls to the daemon per action '
              '(the baseline: 2)' % (calls / rounds))
        print('page change to the daemon holding the DPI: %.1f ms; bare property set + commit '
              '%.2f ms; ratio %.1f (medians of %d)' % (p, b, p / b, rounds))
    finally:
        if monitor and monitor.poll() is None:
            monitor.kill()
        client.stop()
        folder.remove()
        bus.stop()


if __name__ == '__main__':
    main()
