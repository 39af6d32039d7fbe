"""The web page's renderer in its sandbox: the staged client started as a
user starts it, without QTWEBENGINE_DISABLE_SANDBOX (which every other test
sets). As an ordinary user (nobody, when the tests run as root, on an X
server of that user's), where the system lets an ordinary user make user
namespaces, every renderer runs in namespaces of its own under a seccomp
filter, and the page works. As root the sandbox cannot start: the client
turns it off itself, says why in its log, and the page works all the same."""
import json
import os
import pwd
import shutil
import subprocess
import unittest
import urllib.request

import websocket

from client_driver import Client, ProgramFolder, client_environment, wait_for

SANDBOX_OFF = 'runs without its sandbox'


def renderers(client):
    """The process ids of the client's renderers, as the engine itself lists
    them (the DevTools browser endpoint: a renderer forked by the engine's
    zygote keeps the zygote's command line, so /proc cannot tell it)."""
    with urllib.request.urlopen('http://127.0.0.1:%d/json/version' % client.port, timeout=10) as r:
        endpoint = json.load(r)['webSocketDebuggerUrl']
    ws = websocket.create_connection(endpoint, timeout=30, suppress_origin=True)
    try:
        ws.send(json.dumps({'id': 1, 'method': 'SystemInfo.getProcessInfo'}))
        while True:
            message = json.loads(ws.recv())
            if message.get('id') == 1:
                break
    finally:
        ws.close()
    return [p['id'] for p in message['result']['processInfo'] if p['type'] == 'renderer']


def status(pid):
    with open('/proc/%d/status' % pid) as f:
        return dict(line.rstrip('\n').split(':\t', 1) for line in f if ':\t' in line)


class UserFolder(ProgramFolder):
    """A private program folder, its home, cache and runtime folders, all
    the user's who runs the client, and that user's own X server."""

    def __init__(self, user):
        super().__init__()
        self.uid, self.gid = user.pw_uid, user.pw_gid
        self.name = user.pw_name
        self.runtime = os.path.join(self.root, 'runtime')
        os.makedirs(self.runtime, mode=0o700)
        os.makedirs(os.path.join(self.root, 'cache'), exist_ok=True)
        os.chmod(self.root, 0o755)
        if os.geteuid() == 0:
            for folder, dirs, files in os.walk(self.root):
                for name in [folder] + [os.path.join(folder, n) for n in dirs + files]:
                    os.lchown(name, self.uid, self.gid)
        read, write = os.pipe()
        self.xserver = subprocess.Popen(
            ['Xvfb', '-displayfd', str(write), '-screen', '0', '1280x900x24', '-nolisten', 'tcp', '-noreset'],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **self.as_user())
        os.close(write)
        with os.fdopen(read) as f:
            self.display = ':' + f.readline().strip()

    def as_user(self):
        if os.geteuid() != 0:
            return {}
        return {'user': self.uid, 'group': self.gid, 'extra_groups': []}

    def environment(self, port):
        env = client_environment(self, port)
        env.pop('QTWEBENGINE_DISABLE_SANDBOX', None)
        env.pop('XAUTHORITY', None)
        env.update({'DISPLAY': self.display, 'XDG_RUNTIME_DIR': self.runtime,
                    'USER': self.name, 'LOGNAME': self.name})
        return env

    def start(self, env):
        return subprocess.Popen([self.file('tesk')], cwd=self.path, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **self.as_user())

    def remove(self):
        self.xserver.terminate()
        self.xserver.wait(10)
        super().remove()


class RootFolder(ProgramFolder):
    """A program folder run by root, without the variable."""

    def environment(self, port):
        env = client_environment(self, port)
        env.pop('QTWEBENGINE_DISABLE_SANDBOX', None)
        return env


def ordinary_user():
    return pwd.getpwnam('nobody') if os.geteuid() == 0 else pwd.getpwuid(os.getuid())


def namespaces_refused(user):
    """Why this machine lets `user` make no user namespaces, or None."""
    if not shutil.which('unshare'):
        return 'unshare (util-linux) is not there to ask'
    as_user = {} if os.geteuid() != 0 else {'user': user.pw_uid, 'group': user.pw_gid, 'extra_groups': []}
    probe = subprocess.run(['unshare', '--user', '--pid', '--net', '--fork', 'true'],
                           capture_output=True, text=True, timeout=20, **as_user)
    return None if probe.returncode == 0 else (probe.stderr.strip() or 'unshare failed')


class SandboxTest(unittest.TestCase):
    def start(self, folder):
        self.addCleanup(folder.remove)
        client = Client(folder)
        self.addCleanup(client.stop)
        return client

    def assert_page_works(self, client):
        client.wait_js("document.querySelectorAll('.device-card').length === 1", 20, 'the mouse on the page')
        client.click('#nav button[data-screen="performance"]')
        client.wait_js("document.querySelector('.screen.active').id === 'screen-performance'", 10,
                       'the performance screen')
        # The mouse's stages, read from it through the native side.
        client.wait_js("document.querySelectorAll('.dpi-stage').length > 0", 10, 'the DPI stages')
        self.assertEqual(client.console_errors, [], 'errors in the page console')

    def test_an_ordinary_users_renderer_is_sandboxed(self):
        user = ordinary_user()
        refused = namespaces_refused(user)
        if refused:
            self.skipTest('this system lets %s make no user namespaces (%s): the engine\'s sandbox '
                          'cannot start here' % (user.pw_name, refused))
        folder = UserFolder(user)
        client = self.start(folder)
        self.assert_page_works(client)
        pids = wait_for(lambda: renderers(client), 20, what='the renderer processes')
        client_user_ns = os.readlink('/proc/%d/ns/user' % client.process.pid)
        for pid in pids:
            with self.subTest(renderer=pid):
                st = status(pid)
                # 2: a seccomp filter holds the process.
                self.assertEqual(st['Seccomp'].strip(), '2', 'no seccomp filter on the renderer')
                # Its own PID namespace: it has a second, inner process id.
                self.assertGreater(len(st['NSpid'].split()), 1, 'the renderer shares the PID namespace')
                try:
                    self.assertNotEqual(os.readlink('/proc/%d/ns/user' % pid), client_user_ns,
                                        'the renderer shares the user namespace')
                except PermissionError:
                    pass  # a sandboxed process does not let its user look (not root)
        self.assertNotIn(SANDBOX_OFF, folder.read('web.log'))

    def test_as_root_the_client_turns_the_sandbox_off_itself(self):
        if os.geteuid() != 0:
            self.skipTest('the tests do not run as root')
        folder = RootFolder()
        client = self.start(folder)
        self.assert_page_works(client)
        log = folder.read('web.log')
        self.assertEqual(log.count(SANDBOX_OFF), 1, log)
        self.assertIn('it runs as root', log)


if __name__ == '__main__':
    unittest.main()
