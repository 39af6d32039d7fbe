"""The Debian package as a user gets it: unpacked into a private root that is
then read-only, started as an unprivileged user with a private home on an X
server of its own, its page driven over the remote-debugging endpoint.

Everything the client writes must land below that user's folders, nothing
below the package's root; settings and the mouse survive a restart; a second
start hands over to the first."""
import glob
import os
import pwd
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'e2e'))
from client_driver import MOUSE, Client, wait_for  # noqa: E402

PACKAGE_DIR = os.environ.get('TESK_PACKAGE_DIR', '')


def le16(lo, hi):
    return lo | (hi << 8)


def tree(root):
    """Every path below `root` with what would show a write: kind, size,
    modification time, permissions."""
    seen = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            st = os.lstat(path)
            seen[os.path.relpath(path, root)] = (stat.S_IFMT(st.st_mode), st.st_size, st.st_mtime_ns,
                                                 stat.S_IMODE(st.st_mode))
    return seen


class InstalledCopy:
    """The unpacked package, its user and that user's private folders."""

    def __init__(self, deb):
        self.base = tempfile.mkdtemp(prefix='tesk-installed-')
        self.extra_env = {}
        os.chmod(self.base, 0o755)
        self.root = os.path.join(self.base, 'root')
        subprocess.run(['dpkg-deb', '-x', deb, self.root], check=True)
        self.path = os.path.join(self.root, 'usr', 'lib', 'tesk')
        # Root of the package, read-only to everybody as an installed copy is.
        subprocess.run(['chmod', '-R', 'a-w', self.root], check=True)
        if os.geteuid() == 0:
            user = pwd.getpwnam('nobody')
            self.uid, self.gid = user.pw_uid, user.pw_gid
        else:
            self.uid, self.gid = os.getuid(), os.getgid()
        self.home = self.user_folder('home')
        self.tmp = self.user_folder('tmp')
        self.runtime = self.user_folder('runtime', 0o700)
        self.display = None
        self.xserver = None

    def user_folder(self, name, mode=0o755):
        path = os.path.join(self.base, name)
        os.makedirs(path, exist_ok=True)
        os.chmod(path, mode)
        os.chown(path, self.uid, self.gid) if os.geteuid() == 0 else None
        return path

    def as_user(self):
        if os.geteuid() != 0:
            return {}
        return {'user': self.uid, 'group': self.gid, 'extra_groups': []}

    def start_x(self):
        """An X server of the user's own: the test command's server takes
        only its own user's clients."""
        read, write = os.pipe()
        self.xserver = subprocess.Popen(
            ['Xvfb', '-displayfd', str(write), '-screen', '0', '1280x900x24', '-nolisten', 'tcp', '-noreset'],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **self.as_user())
        os.close(write)
        with os.fdopen(read) as f:
            self.display = ':' + f.readline().strip()

    # What client_driver's Client asks of a program folder: file(),
    # environment() and start().
    def file(self, relative):
        return os.path.join(self.path, relative)

    def environment(self, port):
        env = {
            'PATH': os.path.join(self.root, 'usr', 'bin') + ':/usr/bin:/bin',
            'HOME': self.home,
            'USER': 'nobody' if os.geteuid() == 0 else os.environ.get('USER', ''),
            'TMPDIR': self.tmp,
            'XDG_RUNTIME_DIR': self.runtime,
            'DISPLAY': self.display,
            'LANG': 'C.UTF-8',
            'QTWEBENGINE_DISABLE_SANDBOX': '1',
            'QTWEBENGINE_REMOTE_DEBUGGING': '127.0.0.1:%d' % port,
            'TESK_UPDATE_SERVICE': 'http://127.0.0.1:9',
            # No system bus: an installed copy's mice (through ratbagd) are
            # not there, and the test chooses the demo mouse unless it says
            # otherwise.
            'DBUS_SYSTEM_BUS_ADDRESS': 'unix:path=' + os.path.join(self.base, 'no-system-bus'),
            'TESK_DEVICE_LIBRARY': 'libhx.so',
        }
        env.update(self.extra_env)
        return env

    def start(self, env):
        # Started as the desktop menu does: the launcher on the search path,
        # from the home folder.
        return subprocess.Popen([os.path.join(self.root, 'usr', 'bin', 'tesk')], cwd=self.home, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **self.as_user())

    def hxctl(self, *args):
        out = subprocess.run([self.file('hxctl'), *args], capture_output=True, text=True, timeout=10,
                             env={'HOME': self.home, 'PATH': '/usr/bin:/bin'}, **self.as_user())
        return out.stdout.strip()

    def mouse_bytes(self, command, *args):
        answer = self.hxctl(command, *args)
        return [int(b, 16) for b in answer.split()[1:]] if answer.startswith('ok') else None

    def user_file(self, relative):
        with open(os.path.join(self.home, relative), encoding='utf-8') as f:
            return f.read()

    def remove(self):
        if self.xserver:
            self.xserver.terminate()
            self.xserver.wait(10)
        subprocess.run(['chmod', '-R', 'u+w', self.root])
        shutil.rmtree(self.base, ignore_errors=True)


class InstalledCopyTest(unittest.TestCase):
    def setUp(self):
        debs = sorted(glob.glob(os.path.join(PACKAGE_DIR, 'tesk_*.deb')))
        self.assertTrue(debs, 'no package in %r: scripts/package.sh builds it' % PACKAGE_DIR)
        deb = debs[-1]
        self.copy = InstalledCopy(deb)
        self.addCleanup(self.copy.remove)
        self.copy.start_x()
        self.clients = []

    def start(self, **env):
        self.copy.extra_env = env
        client = Client(self.copy)
        self.clients.append(client)
        self.addCleanup(client.stop)
        return client

    def dpi_stage(self, stage):
        props = self.copy.mouse_bytes('prop', MOUSE, '16', '42')
        return le16(props[2 + stage * 5], props[3 + stage * 5]) if props else None

    def test_settings_survive_in_the_users_folders(self):
        package_before = tree(self.copy.root)
        client = self.start()
        client.wait_js("document.querySelectorAll('.device-card').length === 1", 20, 'the mouse on the page')
        # The page says where program updates come from.
        client.click('#nav button[data-screen="settings"]')
        source = client.wait_js("(function(){var p=document.getElementById('update-source');"
                                "return !p.hidden && p.textContent;})()", 20, 'where updates come from')
        self.assertIn("the system's package manager", source)

        client.click('#nav button[data-screen="performance"]')
        client.type_into('.dpi-stage[data-index="2"] .dpi-value', '2400')
        wait_for(lambda: self.dpi_stage(2) == 2400, 10, what='stage 3 at 2400 DPI on the mouse')
        data = '.local/share/tesk/'
        wait_for(lambda: 'dpi="2400"' in self.copy.user_file(data + 'view/xml/profile0.xml'), 10,
                 what='the profile saved in the data folder')
        client.click('#nav button[data-screen="settings"]')
        client.choose('#set-close', 'closeapp')
        wait_for(lambda: 'closeFunc="closeapp"' in self.copy.user_file(data + 'Resources/profiles/conf.xml'), 10,
                 what='the setting saved in the data folder')
        # Started at login through the launcher on the search path.
        client.click('#set-autostart')
        entry = os.path.join(self.copy.home, '.config', 'autostart', 'org.tesk.Tesk.desktop')
        wait_for(lambda: os.path.exists(entry), 10, what='the autostart entry')
        with open(entry, encoding='utf-8') as f:
            self.assertIn('Exec="%s" -autostart' % os.path.join(self.copy.root, 'usr', 'bin', 'tesk'), f.read())

        # A second start hands over to the running copy and ends.
        second = self.copy.start(self.copy.environment(1))
        self.assertEqual(second.wait(30), 0)
        self.assertIsNone(client.process.poll(), 'the first copy kept running')

        client.stop()
        again = self.start()
        again.click('#nav button[data-screen="performance"]')
        again.wait_js("document.querySelector('.dpi-stage[data-index=\"2\"] .dpi-value').value === '2400'", 10)
        again.click('#nav button[data-screen="settings"]')
        self.assertEqual(again.js("document.getElementById('set-close').value"), 'closeapp')
        self.assertEqual(self.dpi_stage(2), 2400)
        again.stop()

        self.assertEqual(tree(self.copy.root), package_before, 'the package root was written')
        self.assertTrue(os.path.isfile(os.path.join(self.copy.home, '.local/state/tesk/web.log')))
        self.assertTrue(os.path.isfile(os.path.join(self.copy.home, '.local/state/tesk/libhx.state')))
        self.assertTrue(os.path.isdir(os.path.join(self.copy.home, '.cache/tesk')), 'the engine cache')
        self.assertTrue(os.path.isfile(os.path.join(self.copy.root, 'usr/lib/tesk/libhx-ratbag.so'))
                        or glob.glob(os.path.join(self.copy.root, 'usr/*/tesk/libhx-ratbag.so')),
                        'the ratbag library shipped')
        # Below the home folder: the program's own data and state folders,
        # the autostart entry, and caches.
        for path in tree(self.copy.home):
            parts = path.split(os.sep)
            with self.subTest(path=path):
                self.assertIn(parts[0], ('.local', '.config', '.cache'))
                if parts[0] == '.local' and len(parts) > 2:
                    self.assertIn(parts[1:3], (['share', 'tesk'], ['state', 'tesk']))
                if parts[0] == '.config' and len(parts) > 1:
                    self.assertEqual(parts[1], 'autostart')
        for client in self.clients:
            self.assertEqual(client.console_errors, [], 'errors in the page console')


    def test_an_installed_copy_reaches_for_the_users_mice(self):
        """Without a choice, an installed copy loads ratbagd's library; with
        no ratbagd to reach, the device screen says how to get it running
        (installed, as on this machine, or not)."""
        client = self.start(TESK_DEVICE_LIBRARY='')
        client.wait_js("!document.getElementById('no-device').hidden", 20, 'the no-mouse state')
        installed = any(os.path.exists(p) for p in (
            '/usr/share/dbus-1/system-services/org.freedesktop.ratbag1.service', '/usr/bin/ratbagd',
            '/usr/sbin/ratbagd', '/usr/libexec/ratbagd', '/usr/local/bin/ratbagd', '/usr/local/sbin/ratbagd'))
        command = 'sudo systemctl start ratbagd' if installed else 'sudo apt install ratbagd'
        client.wait_js("document.getElementById('no-device-hint').textContent.includes(%r)" % command,
                       10, 'the hint')
        client.stop()
        self.assertEqual(client.console_errors, [], 'errors in the page console')


if __name__ == '__main__':
    unittest.main()
