#!/usr/bin/env python3
"""The page as a user meets it, against the bare start of a Qt WebEngine
window showing a blank local page, measured in the same run:

- start: from starting the staged client to the page showing the connected
  mouse with its DPI stages, against the bare window's start to its page;
  cold (a fresh program folder and home on each side, so cold engine
  caches, as at a first start) and warm (the same folder and home for every
  start after one that is not counted, as at every later start); median of
  N alternating starts;
- click: from a click on a DPI stage's "Use" button to the simulated mouse
  holding that stage as active; median of N clicks;
- memory: the proportional set size (PSS, shared pages split between the
  processes that map them) of the program and its engine processes, once
  the page shows, summed over the process tree; median of N starts.

Each figure is given with its baseline's and their ratio. The pages are watched over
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


def process_tree(root):
    """`root` and every process below it."""
    children = {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open('/proc/%s/stat' % entry) as f:
                fields = f.read().rsplit(')', 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            pass
    tree, todo = [], [root]
    while todo:
        pid = todo.pop()
        tree.append(pid)
        todo.extend(children.get(pid, []))
    return tree


def tree_pss_mib(root):
    """The summed PSS of `root` and its descendants, in MiB."""
    total = 0
    for pid in process_tree(root):
        try:
            with open('/proc/%d/smaps_rollup' % pid) as f:
                for line in f:
                    if line.startswith('Pss:'):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total / 1024


def settled_memory(pid):
    # The page has just shown; what it allocates right after is part of it.
    time.sleep(0.5)
    return tree_pss_mib(pid)


def bare_start(build, folder=None):
    """One start of the bare window; in `folder` (its home, kept for the
    next start) or in a fresh one."""
    fresh = folder is None
    folder = folder or tempfile.mkdtemp(prefix='tesk-bench-')
    port = free_port()
    # A home of its own, as the client's copy has: the engine's profile
    # (caches, storage) is as cold or as warm as the client's.
    env = dict(os.environ, QTWEBENGINE_DISABLE_SANDBOX='1', TMPDIR=folder, HOME=folder,
               XDG_CONFIG_HOME=os.path.join(folder, 'config'), XDG_CACHE_HOME=os.path.join(folder, 'cache'),
               XDG_DATA_HOME=os.path.join(folder, 'data'),
               QTWEBENGINE_REMOTE_DEBUGGING='127.0.0.1:%d' % port)
    start = time.perf_counter()
    p = subprocess.Popen([os.path.join(build, 'bench', 'bench_bare_webengine'), folder], env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        ready = ready_time(start, port, "document.body && document.body.dataset.ready === 'true'")
        return ready, settled_memory(p.pid)
    finally:
        p.terminate()
        p.wait()
        if fresh:
            shutil.rmtree(folder, ignore_errors=True)


# Ready, and laid out on the screen: the mouse's card has a size.
SHOWS_MOUSE = ("document.body && document.body.dataset.ready === 'true' && "
               "document.querySelectorAll('#dpi-stages .dpi-stage').length > 0 && "
               "!!document.querySelector('.device-card') && "
               "document.querySelector('.device-card').getBoundingClientRect().width > 0")


def client_start(folder=None):
    """One start of the staged client; from `folder` (a copy kept for the
    next start) or from a fresh copy."""
    fresh = folder is None
    folder = folder or ProgramFolder()
    port = free_port()
    start = time.perf_counter()
    p = subprocess.Popen([folder.file('tesk')], cwd=folder.path, env=client_environment(folder, port),
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        ready = ready_time(start, port, SHOWS_MOUSE)
        return ready, settled_memory(p.pid)
    finally:
        p.terminate()
        p.wait()
        if fresh:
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


def compare(name, n, bare, client):
    """`n` alternating starts of both; prints the medians and their ratio."""
    b, c = [], []
    for _ in range(n):
        # A moment between starts, so that the last one's engine processes
        # have ended and do not weigh on the next.
        time.sleep(0.3)
        b.append(bare())
        time.sleep(0.3)
        c.append(client())
    bt, ct = statistics.median(t for t, _ in b), statistics.median(t for t, _ in c)
    bm, cm = statistics.median(m for _, m in b), statistics.median(m for _, m in c)
    print('%s start: bare Qt WebEngine window with a blank page %.0f ms; client to the page showing '
          'the mouse %.0f ms; ratio %.2f (medians of %d)' % (name, bt * 1e3, ct * 1e3, ct / bt, n))
    print('%s memory (PSS of the process tree, page shown): bare %.0f MiB; client %.0f MiB; ratio %.2f'
          % (name, bm, cm, cm / bm))
    return bt


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else 'build'
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    os.environ.setdefault('TESK_STAGE_DIR', os.path.join(os.path.abspath(build), 'stage'))
    # Cold: a fresh home and program folder every time, as on a first start.
    compare('cold', n, lambda: bare_start(build), client_start)
    # Warm: the same home and program folder each time, after one start
    # that is not counted, as on every later start.
    home, folder = tempfile.mkdtemp(prefix='tesk-bench-'), ProgramFolder()
    try:
        bare_start(build, home)
        client_start(folder)
        b = compare('warm', n, lambda: bare_start(build, home), lambda: client_start(folder))
    finally:
        shutil.rmtree(home, ignore_errors=True)
        folder.remove()
    k = statistics.median(click_to_device(n))
    print('click on a DPI stage to the mouse holding it: %.0f ms, ratio %.2f to the warm bare start'
          % (k * 1e3, k / b))


if __name__ == '__main__':
    main()
