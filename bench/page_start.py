#!/usr/bin/env python3
"""The page as a user meets it, against the bare start of a Qt WebEngine
window showing a blank local page, measured in the same run:

- start: from starting the staged client (a fresh copy of the program
  folder, so a cold engine cache) to the page showing the connected mouse
  with its DPI stages; median of N starts;
- click: from a click on a DPI stage's "Use" button to the simulated mouse
  holding that stage as active; median of N clicks.

Both are given as ratios against the bare start. The pages are watched over
the remote-debugging endpoint, which both sides have switched on.

usage: xvfb-run -a /usr/bin/python3 bench/page_start.py [BUILD_DIR] [N]"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request
import json

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'e2e'))
from client_driver import MOUSE, Client, ProgramFolder, client_environment, free_port  # noqa: E402

import websocket  # noqa: E402


def ready_time(start, port, expression):
    """Seconds from `start` until `expression` holds in the page on `port`."""
    while True:
        try:
            with urllib.request.urlopen('http://127.0.0.1:%d/json' % port, timeout=1) as r:
                pages = [t for t in json.load(r) if t.get('type') == 'page']
            if pages:
                break
        except OSError:
            pass
        time.sleep(0.005)
    ws = websocket.create_connection(pages[0]['webSocketDebuggerUrl'], suppress_origin=True)
    try:
        ident = 0
        while True:
            ident += 1
            ws.send(json.dumps({'id': ident, 'method': 'Runtime.evaluate',
                                'params': {'expression': expression, 'returnByValue': True}}))
            while True:
                m = json.loads(ws.recv())
                if m.get('id') == ident:
                    break
            if m.get('result', {}).get('result', {}).get('value'):
                return time.perf_counter() - start
            time.sleep(0.005)
    finally:
        ws.close()


def bare_start(build):
    folder = tempfile.mkdtemp(prefix='tesk-bench-')
    port = free_port()
    env = dict(os.environ, QTWEBENGINE_DISABLE_SANDBOX='1', TMPDIR=folder,
               QTWEBENGINE_REMOTE_DEBUGGING='127.0.0.1:%d' % port)
    start = time.perf_counter()
    p = subprocess.Popen([os.path.join(build, 'bench', 'bench_bare_webengine'), folder], env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        return ready_time(start, port, "document.body && document.body.dataset.ready === 'true'")
    finally:
        p.kill()
        p.wait()
        shutil.rmtree(folder, ignore_errors=True)


SHOWS_MOUSE = ("document.body && document.body.dataset.ready === 'true' && "
               "document.querySelectorAll('.device-card').length > 0 && "
               "document.querySelectorAll('#dpi-stages .dpi-stage').length > 0")


def client_start():
    folder = ProgramFolder()
    port = free_port()
    start = time.perf_counter()
    p = subprocess.Popen([folder.file('tesk')], cwd=folder.path, env=client_environment(folder, port),
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        return ready_time(start, port, SHOWS_MOUSE)
    finally:
        p.terminate()
        p.wait()
        folder.remove()


def click_to_device(rounds):
    folder = ProgramFolder()
    client = Client(folder)
    times = []
    try:
        client.click('#nav button[data-screen="performance"]')
        for i in range(rounds):
            stage = i % 4
            if client.js("document.querySelector('.dpi-stage[data-index=\"%d\"] .use-stage').disabled" % stage):
                stage = (stage + 1) % 4
            start = time.perf_counter()
            client.click('.dpi-stage[data-index="%d"] .use-stage' % stage)
            while folder.mouse_bytes('prop', MOUSE, '16', '2')[1] != stage:
                pass
            times.append(time.perf_counter() - start)
    finally:
        client.stop()
        folder.remove()
    return times


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else 'build'
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    os.environ.setdefault('TESK_STAGE_DIR', os.path.join(os.path.abspath(build), 'stage'))
    bare, client = [], []
    for _ in range(n):
        bare.append(bare_start(build))
        client.append(client_start())
    clicks = click_to_device(n)
    b, c, k = statistics.median(bare), statistics.median(client), statistics.median(clicks)
    print('bare Qt WebEngine window with a blank page: %.0f ms (median of %d)' % (b * 1e3, n))
    print('client start to the page showing the mouse: %.0f ms, ratio %.2f' % (c * 1e3, c / b))
    print('click on a DPI stage to the mouse holding it: %.0f ms, ratio %.2f' % (k * 1e3, k / b))


if __name__ == '__main__':
    main()
