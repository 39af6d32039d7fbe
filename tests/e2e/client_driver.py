"""The staged client as a person uses it: started from a private copy of the
program folder, its page driven over Qt WebEngine's remote-debugging
endpoint (the DevTools protocol), clicks and keys sent as a mouse and a
keyboard would, the simulated mouse poked and read through hxctl.

Only the standard library, python3-websocket and xdotool are used."""
import base64
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import urllib.request

import websocket

MOUSE = 'HX\\VID_F0D1&PID_0001&MI_01\\0'


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def wait_for(condition, timeout=20.0, step=0.1, what='condition'):
    end = time.monotonic() + timeout
    last = None
    while time.monotonic() < end:
        last = condition()
        if last:
            return last
        time.sleep(step)
    raise AssertionError('timed out waiting for %s (last: %r)' % (what, last))


class ProgramFolder:
    """A private copy of the staged program folder with its own temp, home
    and config folders."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix='tesk-e2e-')
        self.path = os.path.join(self.root, 'program')
        # What a run of the staged client left there (scripts/run.sh runs it
        # in that folder) stays out: the copy starts as a fresh folder would.
        shutil.copytree(os.environ['TESK_STAGE_DIR'], self.path, symlinks=True,
                        ignore=lambda folder, names: [
                            n for n in names if folder == os.environ['TESK_STAGE_DIR']
                            and (n in ('web.log', 'libhx.state', 'tupdates') or n.endswith('.dmp'))])
        # The home has no Documents folder: the dialogs must not need one.
        for sub in ('tmp', 'home', 'config'):
            os.makedirs(os.path.join(self.root, sub), exist_ok=True)

    def file(self, relative):
        return os.path.join(self.path, relative)

    def read(self, relative):
        with open(self.file(relative), encoding='utf-8') as f:
            return f.read()

    def hxctl(self, *args):
        out = subprocess.run([self.file('hxctl'), *args], capture_output=True, text=True, timeout=10)
        return out.stdout.strip()

    def mouse_bytes(self, command, *args):
        """The bytes of "hxctl prop|read ..." as integers."""
        answer = self.hxctl(command, *args)
        if not answer.startswith('ok'):
            return None
        return [int(b, 16) for b in answer.split()[1:]]

    def environment(self, port):
        """What a client of this folder runs with (client_environment)."""
        return client_environment(self, port)

    def start(self, env):
        """Starts the client of this folder with `env`."""
        return subprocess.Popen([self.file('tesk')], cwd=self.path, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


def client_environment(folder, port):
    """What a client started from `folder` runs with: the folder's own temp,
    home and config, remote debugging on `port`."""
    env = dict(os.environ)
    env.update({
        'TMPDIR': os.path.join(folder.root, 'tmp'),
        'HOME': os.path.join(folder.root, 'home'),
        'XDG_CONFIG_HOME': os.path.join(folder.root, 'config'),
        'XDG_CACHE_HOME': os.path.join(folder.root, 'cache'),
        'QTWEBENGINE_DISABLE_SANDBOX': '1',
        'QTWEBENGINE_REMOTE_DEBUGGING': '127.0.0.1:%d' % port,
        # No update service in the tests: a closed loopback port.
        'TESK_UPDATE_SERVICE': 'http://127.0.0.1:9',
        # The shipped configuration names no language: the desktop's decides.
        # The tests' desktop speaks English, whatever the machine's does (C.UTF-8
        # is built into the C library: no locale needs generating).
        'LANG': 'C.UTF-8',
    })
    for name in ('LANGUAGE', 'LC_ALL', 'LC_MESSAGES', 'LC_NUMERIC'):
        env.pop(name, None)
    return env


class Client:
    """One run of the client and a DevTools connection to its page."""

    def __init__(self, folder, extra_env=None, wait=True):
        self.folder = folder
        self.port = free_port()
        env = folder.environment(self.port)
        env.update(extra_env or {})
        self.process = folder.start(env)
        self.ws = None
        self.next_id = 0
        self.console_errors = []
        self.events = []
        self.connect(wait)

    # ---- DevTools connection -------------------------------------------

    def connect(self, wait=True):
        """Connects to the page; with `wait`, until the page is ready."""
        def page_target():
            try:
                with urllib.request.urlopen('http://127.0.0.1:%d/json' % self.port, timeout=2) as r:
                    targets = json.load(r)
            except OSError:
                return None
            for t in targets:
                if t.get('type') == 'page' and t.get('url', '').endswith('/view/index.html'):
                    return t
            return None
        target = wait_for(page_target, 40, 0.2, 'the page in the remote-debugging list')
        self.ws = websocket.create_connection(target['webSocketDebuggerUrl'], timeout=30,
                                              suppress_origin=True)
        self.command('Runtime.enable')
        self.command('Log.enable')
        self.command('Page.enable')
        if wait:
            self.wait_ready()

    def _dispatch(self, message):
        method = message.get('method')
        if method == 'Runtime.consoleAPICalled' and message['params']['type'] == 'error':
            self.console_errors.append(' '.join(str(a.get('value', a.get('description')))
                                                for a in message['params']['args']))
        elif method == 'Runtime.exceptionThrown':
            self.console_errors.append(message['params']['exceptionDetails'].get('text', 'exception'))
        elif method == 'Log.entryAdded' and message['params']['entry']['level'] == 'error':
            self.console_errors.append(message['params']['entry']['text'])
        elif method:
            self.events.append(message)

    def command(self, method, **params):
        self.next_id += 1
        ident = self.next_id
        self.ws.send(json.dumps({'id': ident, 'method': method, 'params': params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get('id') == ident:
                if 'error' in message:
                    raise AssertionError('%s: %s' % (method, message['error']))
                return message.get('result', {})
            self._dispatch(message)

    def pump(self):
        """Reads the events that arrived meanwhile (console errors)."""
        self.ws.settimeout(0.05)
        try:
            while True:
                self._dispatch(json.loads(self.ws.recv()))
        except (websocket.WebSocketTimeoutException, BlockingIOError):
            pass
        finally:
            self.ws.settimeout(30)

    def js(self, expression):
        result = self.command('Runtime.evaluate', expression=expression, returnByValue=True, awaitPromise=True)
        if 'exceptionDetails' in result:
            raise AssertionError('script failed: %s\n%s' % (expression, result['exceptionDetails']))
        return result['result'].get('value')

    def wait_js(self, expression, timeout=20.0, what=None):
        return wait_for(lambda: self.js(expression), timeout, 0.1, what or expression)

    def wait_ready(self):
        self.wait_js("document.body && document.body.dataset.ready === 'true'", 40, 'the page to be ready')

    # ---- as a person would ---------------------------------------------

    def click(self, selector):
        """A real mouse click in the middle of the element."""
        box = self.wait_js("(function(){var e=document.querySelector(%s); if(!e) return null;"
                           "e.scrollIntoView({block:'center'}); var r=e.getBoundingClientRect();"
                           "return r.width>0 ? [r.left+r.width/2, r.top+r.height/2] : null;})()"
                           % json.dumps(selector), 10, 'element ' + selector)
        for kind in ('mouseMoved', 'mousePressed', 'mouseReleased'):
            self.command('Input.dispatchMouseEvent', type=kind, x=box[0], y=box[1], button='left', clickCount=1)

    def type_into(self, selector, text):
        """Focuses the field, selects what it holds, types `text`, then
        clicks the screen's heading, which leaves the field and commits it."""
        self.click(selector)
        self.js("document.querySelector(%s).select()" % json.dumps(selector))
        self.command('Input.insertText', text=text)
        self.click('.screen.active h1')

    def choose(self, selector, value):
        """Picks an option of a select as the user does, through the page."""
        self.js("(function(){var s=document.querySelector(%s); s.value=%s;"
                "s.dispatchEvent(new Event('change'));})()" % (json.dumps(selector), json.dumps(value)))

    def screenshot(self, name):
        directory = os.environ.get('TESK_SCREENSHOT_DIR')
        if not directory:
            return
        os.makedirs(directory, exist_ok=True)
        data = self.command('Page.captureScreenshot', format='png')['data']
        with open(os.path.join(directory, name + '.png'), 'wb') as f:
            f.write(base64.b64decode(data))

    # ---- the end ---------------------------------------------------------

    def stop(self):
        if self.ws:
            try:
                self.pump()
            except Exception:
                pass
            self.ws.close()
            self.ws = None
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(10)


def xdotool(*args):
    subprocess.run(['xdotool', *args], check=True, timeout=20)


# The titles of the client's file dialogs, as the user reads them in English.
EXPORT_DIALOG = 'Export mode'
IMPORT_DIALOG = 'Import mode'
PROGRAM_DIALOG = 'Choose a program'
FILE_DIALOGS = (EXPORT_DIALOG, IMPORT_DIALOG, PROGRAM_DIALOG)


def file_dialog_window(client, titles=FILE_DIALOGS):
    """The X window of the client's open file dialog with one of `titles`,
    or None."""
    pattern = '^(%s)$' % '|'.join(re.escape(t) for t in titles)
    out = subprocess.run(['xdotool', 'search', '--all', '--onlyvisible', '--pid', str(client.process.pid),
                          '--name', pattern], capture_output=True, text=True)
    ids = out.stdout.split()
    return ids[-1] if ids else None


def focus_file_dialog(client, titles=FILE_DIALOGS):
    window = wait_for(lambda: file_dialog_window(client, titles), 20, 0.2, 'the file dialog %r' % (titles,))
    time.sleep(0.3)
    xdotool('windowfocus', '--sync', window)
    return window


def type_into_file_dialog(client, path, titles=FILE_DIALOGS):
    """The client's file dialog: its file-name field takes a name (in the
    folder the dialog shows) or a whole path."""
    window = focus_file_dialog(client, titles)
    xdotool('key', '--window', window, 'ctrl+a')
    xdotool('type', '--delay', '5', path)
    xdotool('key', 'Return')


def cancel_file_dialog(client, titles=FILE_DIALOGS):
    """Closes the client's file dialog with Escape, and waits until it is gone."""
    focus_file_dialog(client, titles)
    # Through the keyboard (XTEST), as a user presses it: an Escape sent to
    # the window as an event of another client also closes the client's
    # next dialog.
    xdotool('key', 'Escape')
    wait_for(lambda: file_dialog_window(client, titles) is None, 10, 0.2, 'the file dialog closed')


def choose_program_file(client, mode, path):
    """Binds `mode` to the program file `path` as a user does who does not
    find it listed: the chooser of the mode's card, then its file dialog."""
    client.click('.mode-card[data-mode="%d"] .bind' % mode)
    client.wait_js("document.getElementById('program-chooser').open", 10, 'the program chooser')
    client.click('#program-browse')
    type_into_file_dialog(client, path, (PROGRAM_DIALOG,))
