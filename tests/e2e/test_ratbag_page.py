"""The shipped page in the staged client on mice of ratbagd's: the client
loads libhx-ratbag.so, and the real ratbagd (its developer edition, built by
the tests from libratbag's source) serves test mice shaped after the real
drivers on a private system bus, with Debian's ratbagctl beside the client
as a user's other program. What the page sets lands in the daemon with one
commit a user action, another program's change reaches the page, the page
shows each shape as it is; the stand-in ratbagd only for what the real one
cannot do here, and it answers as the real one does. Without a mouse the
device screen says why, and how to get one going. Fails on any error in the page's console."""
import os
import shutil
import subprocess
import time
import unittest

from client_driver import Client, ProgramFolder, choose_program_file, type_into_file_dialog, wait_for, xdotool
from ratbag_bus import BusCallMonitor, PrivateSystemBus, devel_missing

G502 = 'logitech-g502-hero.device:hidraw3'
ROOT = '/org/freedesktop/ratbag1'


class RatbagPageTest(unittest.TestCase):
    def setUp(self):
        self.folder = ProgramFolder()
        self.bus = PrivateSystemBus()
        self.clients = []
        self.monitor = None

    def tearDown(self):
        for client in self.clients:
            try:
                if client.ws:
                    client.pump()
            except Exception:
                pass
            errors = list(client.console_errors)
            client.stop()
            self.assertEqual(errors, [], 'errors in the page console')
        if self.monitor:
            self.monitor.stop()
        self.bus.stop()
        self.folder.remove()

    def start(self, **env):
        # The user's choice in the configuration, as the settings screen makes it.
        conf = self.folder.file('Resources/profiles/conf.xml')
        with open(conf, encoding='utf-8') as f:
            text = f.read()
        if 'deviceLibrary=""' in text:
            with open(conf, 'w', encoding='utf-8') as f:
                f.write(text.replace('deviceLibrary=""', 'deviceLibrary="libhx-ratbag.so"'))
        env = dict(self.bus.environment(), **env)
        env['XDG_DATA_HOME'] = os.path.join(self.folder.root, 'data')
        client = Client(self.folder, env)
        self.clients.append(client)
        return client

    def start_mouse(self, name):
        """The real daemon with the test mouse `name`, and the client on it."""
        missing = devel_missing()
        if missing:
            self.skipTest(missing)
        self.bus.start_devel()
        self.device = self.bus.load_mouse(name)
        client = self.start()
        client.wait_js("document.querySelectorAll('.device-card').length === 1", 15, 'the mouse')
        client.wait_js("App.state.mouse !== null", 10, 'its description')
        self.monitor = BusCallMonitor(self.bus)
        return client

    def ratbagctl(self, *args):
        env = dict(os.environ, **self.bus.environment())
        listed = subprocess.run(['ratbagctl', 'list'], env=env, capture_output=True, text=True,
                                timeout=30).stdout
        device = listed.split(':')[0].strip()
        return subprocess.run(['ratbagctl', device, *args], env=env, capture_output=True, text=True,
                              timeout=30).stdout

    def object(self, kind, profile, index=None):
        sysname = self.device.rsplit('/', 1)[1]
        path = '%s/%s/%s/p%d' % (ROOT, kind, sysname, profile)
        return path if index is None else path + '/%s%d' % (kind[0], index)

    def test_xy_mouse_with_lights(self):
        client = self.start_mouse('xy_leds')
        client.click('#nav button[data-screen="performance"]')
        client.wait_js("document.getElementById('xy-apart').checked", 10, 'X and Y apart')
        # The slider steps through exactly the values the daemon offers.
        offered = self.bus.get_property(self.object('resolution', 0, 0), 'org.freedesktop.ratbag1.Resolution',
                                        'Resolutions')
        self.assertEqual(client.js("document.querySelector('.dpi-stage[data-index=\"0\"] .dpi-slider.x').max"),
                         str(len(offered) - 1))
        self.monitor.reset()
        client.type_into('.dpi-stage[data-index="2"] .dpi-value.y', '800')
        client.wait_js('Native.pendingCount() === 0', 10, 'the answers')
        wait_for(lambda: '2400x800dpi' in self.ratbagctl('profile', '0', 'resolution', '2', 'get'), 10,
                 what='stage 3 at 2400 x 800 in the daemon')
        calls = self.monitor.calls()
        self.assertEqual(calls.get('Set:Resolution'), 1, calls)
        self.assertEqual(calls.get('Commit'), 1, calls)
        client.screenshot('ratbag-xy-performance')
        # Lighting: an effect and a colour, each one commit.
        client.click('#nav button[data-screen="lighting"]')
        self.monitor.reset()
        client.choose('.led-card[data-index="0"] .led-mode', 'breathing')
        wait_for(lambda: 'mode: breathing' in self.ratbagctl('profile', '0', 'led', '0', 'get'), 10,
                 what='light 1 breathing')
        client.wait_js('Native.pendingCount() === 0', 10, 'the answers')
        self.assertEqual(self.monitor.calls().get('Commit'), 1)
        client.screenshot('ratbag-xy-lighting')

    def test_eleven_buttons_six_named_profiles(self):
        client = self.start_mouse('eleven_buttons')
        # The mouse starts in its sixth profile: the page shows that one.
        client.wait_js("document.getElementById('mode-badge').textContent.includes('Profile 6')", 10)
        client.click('#nav button[data-screen="buttons"]')
        self.assertEqual(client.js("document.querySelectorAll('#button-rows tr').length"), 11)
        # 0.17 reads a key as unknown: shown as what it is, kept.
        self.assertEqual(client.js("document.querySelector('#button-rows tr[data-button=\"10\"] "
                                   ".button-kind').value"), '7')
        client.choose('#button-rows tr[data-button="9"] .button-detail', '1')  # double-click
        wait_for(lambda: "'doubleclick'" in self.ratbagctl('profile', '5', 'button', '9', 'get'), 10,
                 what='button 10 double-clicks')
        self.assertIn('UNKNOWN', self.ratbagctl('profile', '5', 'button', '10', 'get'))
        # Switching a button off works on 0.17 and reads back as off.
        client.choose('#button-rows tr[data-button="4"] .button-kind', '0')
        client.wait_js('Native.pendingCount() === 0', 10, 'the answers')
        client.wait_js("document.querySelector('#button-rows tr[data-button=\"4\"] .button-kind').value === '0'", 5)
        self.assertEqual(client.js("document.querySelectorAll('.toast.error').length"), 0)
        client.screenshot('ratbag-eleven-buttons')
        # Restore defaults: mouse button n on button n, one commit, and what
        # the page cannot name goes too.
        self.monitor.reset()
        client.click('#buttons-reset')
        wait_for(lambda: "'button 10'" in self.ratbagctl('profile', '5', 'button', '9', 'get'), 10,
                 what='button 10 as mouse button 10')
        client.wait_js('Native.pendingCount() === 0', 10, 'the answers')
        self.assertEqual(self.monitor.calls().get('Commit'), 1)
        self.assertIn("'button 11'", self.ratbagctl('profile', '5', 'button', '10', 'get'))
        # Six modes with the daemon's names; the fourth is switched off.
        client.click('#nav button[data-screen="modes"]')
        self.assertEqual(client.js("document.querySelectorAll('.mode-card').length"), 6)
        self.assertEqual(client.js("document.querySelector('.mode-card[data-mode=\"2\"] .name').textContent"),
                         'Shooter')
        self.assertTrue(client.js("document.querySelector('.mode-card[data-mode=\"3\"] .activate').disabled"))
        client.screenshot('ratbag-eleven-modes')

    def test_another_programs_changes_reach_the_page(self):
        client = self.start_mouse('xy_leds')
        client.click('#nav button[data-screen="performance"]')
        self.ratbagctl('profile', 'active', 'set', '2')
        started = time.monotonic()
        client.wait_js("document.getElementById('mode-badge').textContent.includes('Paint')", 5, 'Paint shown')
        self.assertLess(time.monotonic() - started, 1.5)
        self.ratbagctl('profile', '2', 'resolution', '0', 'dpi', 'set', '1200x600')
        client.wait_js("document.querySelector('.dpi-stage[data-index=\"0\"] .dpi-value.y').value === '600'", 5)
        self.ratbagctl('profile', '2', 'rate', 'set', '250')
        client.wait_js("document.getElementById('report-rate').value === '250'", 5)
        # The page's next edit lands in the profile it shows: profile 3.
        client.choose('#report-rate', '500')
        wait_for(lambda: '500' in self.ratbagctl('profile', '2', 'rate', 'get'), 10, what='500 Hz in profile 3')
        self.assertIn('1000', self.ratbagctl('profile', '0', 'rate', 'get'))

    def test_import_and_reset_reach_the_mouse(self):
        exported = os.path.join(self.folder.root, 'home', 'game.pfd')
        client = self.start_mouse('xy_leds')
        client.click('#nav button[data-screen="modes"]')
        client.click('.mode-card[data-mode="0"] .export')
        type_into_file_dialog(client, exported)
        wait_for(lambda: os.path.exists(exported) and os.path.getsize(exported) > 8, 10, what='the exported file')
        client.click('#nav button[data-screen="performance"]')
        client.type_into('.dpi-stage[data-index="0"] .dpi-value.x', '3000')
        wait_for(lambda: '3000x400dpi' in self.ratbagctl('profile', '0', 'resolution', '0', 'get'), 10,
                 what='the changed stage')
        client.click('#nav button[data-screen="modes"]')
        self.monitor.reset()
        client.click('.mode-card[data-mode="0"] .import')
        type_into_file_dialog(client, exported)
        wait_for(lambda: '800x400dpi' in self.ratbagctl('profile', '0', 'resolution', '0', 'get'), 10,
                 what='the imported stage on the mouse')
        client.wait_js('Native.pendingCount() === 0', 10, 'the answers')
        self.assertEqual(self.monitor.calls().get('Commit'), 1)
        # Reset of a mode the mouse does not have active: it reaches that
        # profile, and the active one stays as it is.
        self.ratbagctl('profile', '1', 'resolution', '0', 'dpi', 'set', '5000x5000')
        client.click('.mode-card[data-mode="1"] .reset')
        wait_for(lambda: '800x800dpi' in self.ratbagctl('profile', '1', 'resolution', '0', 'get'), 10,
                 what='the reset mode on the mouse')
        self.assertIn('800x400dpi', self.ratbagctl('profile', '0', 'resolution', '0', 'get'))

    def test_macro_with_waits_lands_with_one_commit(self):
        client = self.start_mouse('eleven_buttons')
        client.click('#nav button[data-screen="macros"]')
        self.assertEqual(client.js("document.getElementById('macros-where').textContent"), 'Saved on this computer')
        client.click('#macro-new')
        client.click('#macro-record')
        client.wait_js("document.getElementById('record-state').textContent !== ''")
        time.sleep(0.3)
        xdotool('key', '--delay', '80', 'h', 'i')
        client.wait_js("document.querySelectorAll('#macro-items li').length >= 7", 10, 'the recorded items')
        client.click('#macro-stop')
        client.click('#macro-save')
        client.wait_js('Native.pendingCount() === 0', 10, 'the save')
        self.monitor.reset()
        client.click('#nav button[data-screen="buttons"]')
        client.choose('#button-rows tr[data-button="7"] .button-kind', '5')
        client.choose('#button-rows tr[data-button="7"] .button-detail', str(client.js("App.state.macros[0].slot")))
        wait_for(lambda: "macro '" in self.ratbagctl('profile', '5', 'button', '7', 'get'), 10,
                 what='button 8 playing the macro')
        shown = self.ratbagctl('profile', '5', 'button', '7', 'get')
        self.assertIn('H', shown)
        self.assertIn('ms', shown)  # the recorded waits
        client.wait_js('Native.pendingCount() === 0', 10, 'the answers')
        self.assertEqual(self.monitor.calls().get('Commit'), 1)
        # The macro edited while the button plays it: saved in one write,
        # the button plays the new one after one commit.
        client.click('#nav button[data-screen="macros"]')
        client.click('#macro-list .macro-entry')
        client.wait_js("document.querySelectorAll('#macro-items input[type=number]').length > 0", 10)
        self.monitor.reset()
        client.js("(function(){var i=document.querySelector('#macro-items input[type=number]');"
                  "i.value='777'; i.dispatchEvent(new Event('change'));})()")
        client.click('#macro-save')
        wait_for(lambda: '777ms' in self.ratbagctl('profile', '5', 'button', '7', 'get'), 10,
                 what='the edited macro on the button')
        client.wait_js('Native.pendingCount() === 0', 10, 'the answers')
        self.assertEqual(self.monitor.calls().get('Commit'), 1)
        client.click('#nav button[data-screen="buttons"]')
        self.assertEqual(client.js("document.querySelector('#button-rows tr[data-button=\"7\"] "
                                   ".button-kind').value"), '5')

    def test_program_switch_is_one_profile_switch(self):
        game = self.folder.file('game')
        shutil.copy('/bin/sleep', game)
        missing = devel_missing()
        if missing:
            self.skipTest(missing)
        self.bus.start_devel()
        self.device = self.bus.load_mouse('xy_leds')
        client = self.start(TESK_PROCESS_POLL_MS='300')
        client.wait_js("App.state.mouse !== null", 15, 'the mouse')
        self.monitor = BusCallMonitor(self.bus)
        client.click('#nav button[data-screen="modes"]')
        choose_program_file(client, 2, game)
        wait_for(lambda: 'bindingProcess="%s"' % game in self.folder.read('view/xml/configuration.xml'), 10,
                 what='the binding saved')
        client.wait_js('Native.pendingCount() === 0', 10, 'the answers')
        self.monitor.reset()
        running = subprocess.Popen([game, '60'])
        try:
            wait_for(lambda: self.ratbagctl('profile', 'active', 'get').strip() == '2', 15,
                     what='profile 3 active')
            client.wait_js("document.querySelector('.mode-card[data-mode=\"2\"]').classList.contains('selected')",
                           15, 'mode 3 on the page')
            client.wait_js('Native.pendingCount() === 0', 10, 'the answers')
            calls = self.monitor.calls()
            self.assertEqual(calls.get('SetActive'), 1, calls)
            self.assertNotIn('Commit', calls)
        finally:
            running.kill()
            running.wait()

    def test_a_value_the_daemon_does_not_keep_is_said(self):
        """The stand-in: a value taken and not kept (the real daemon cannot
        be made to drop one here). The page says so and shows what it holds."""
        self.bus.start_standin(api=1, devices=[G502])
        client = self.start()
        client.wait_js("App.state.mouse !== null", 15, 'the mouse')
        client.click('#nav button[data-screen="performance"]')
        self.bus.hook('drop_next_set')
        before = client.js("document.querySelector('.dpi-stage[data-index=\"1\"] .dpi-value').value")
        client.type_into('.dpi-stage[data-index="1"] .dpi-value', '1600')
        # What failed, and why, in the user's words.
        client.wait_js("[...document.querySelectorAll('.toast.error')].some(t => t.textContent.includes("
                       "'DPI of stage 2: The mouse did not keep the value'))", 10, 'the reason')
        client.wait_js("document.querySelector('.dpi-stage[data-index=\"1\"] .dpi-value').value === %r" % before, 10)
        client.console_errors.clear()  # the refused command is reported in the page's console

    def test_a_slow_and_hostile_daemon_never_holds_the_page(self):
        """A daemon that takes seconds over every call: the page's other
        commands and its screens answer at once while a change waits, and
        the change lands. Values of the wrong types change nothing; the
        daemon gone in the middle of a call leaves the page saying why, the
        client running."""
        self.bus.start_standin(api=1, devices=[G502])
        client = self.start()
        client.wait_js("App.state.mouse !== null", 15, 'the mouse')
        client.click('#nav button[data-screen="performance"]')
        self.bus.hook('slow_down', 1500)
        client.type_into('.dpi-stage[data-index="1"] .dpi-value', '1600')
        started = time.monotonic()
        client.js("Native.call('getSession').then(function () { window.sessionAnswered = performance.now(); })")
        answered = client.js("window.sessionAnswered !== undefined")
        self.assertTrue(answered or wait_for(lambda: client.js("window.sessionAnswered !== undefined"), 1, 0.05))
        self.assertLess(time.monotonic() - started, 1.0, 'an answer while the daemon is slow')
        client.click('#nav button[data-screen="buttons"]')
        self.assertLess(time.monotonic() - started, 2.0, 'another screen while the daemon is slow')
        self.assertTrue(client.js("document.getElementById('screen-buttons').classList.contains('active')"))
        def stage_2():
            value = self.bus.get_property(ROOT + '/resolution/hidraw3/p0/r1',
                                          'org.freedesktop.ratbag1.Resolution', 'Resolution')
            while hasattr(value, 'value'):
                value = value.value
            return value[0] if isinstance(value, list) else value
        wait_for(lambda: stage_2() == 1600, 60, 0.5, 'the change in the daemon (last %r)' % stage_2())
        self.bus.hook('slow_down', 0)

        # Wrong types: dropped, the page goes on showing the mouse.
        self.bus.hook('send_wrong_types')
        time.sleep(1)
        self.assertIsNone(client.process.poll())
        self.assertTrue(client.js("App.state.mouse !== null"))

        # Gone mid-call.
        client.click('#nav button[data-screen="performance"]')
        self.bus.hook('vanish_on_next_call')
        client.type_into('.dpi-stage[data-index="2"] .dpi-value', '2400')
        client.wait_js("!document.getElementById('no-device').hidden", 20, 'the no-mouse state')
        client.wait_js("document.getElementById('no-device-hint').textContent.includes('sudo systemctl start ratbagd')",
                       10, 'how to start the daemon again')
        self.assertIsNone(client.process.poll())
        client.console_errors.clear()  # the failed change is reported in the page's console

    def test_without_a_mouse_the_device_screen_says_why(self):
        """Not installed (nothing on the bus can start it), installed but not
        starting, no system bus at all (Debian's ratbagd is installed here),
        and Debian's ratbagd running with no mouse it supports (none here):
        each says so in its own words, with the demo mouse offered."""
        cases = [(None, None, 'sudo apt install ratbagd', False),
                 ('/bin/false', None, 'sudo systemctl start ratbagd', False),
                 (None, 'unix:path=/nonexistent/system_bus_socket', 'sudo systemctl start ratbagd', False),
                 (None, 'real', 'found no mouse it supports', True)]
        self.assertTrue(os.access('/usr/bin/ratbagd', os.X_OK), 'Debian\'s ratbagd is installed')
        for activates, address, words, listed in cases:
            with self.subTest(activates=activates, address=address):
                self.bus.stop()
                self.bus = PrivateSystemBus(activates)
                if address == 'real' and not self.bus.start_real_ratbagd():
                    self.skipTest("Debian's ratbagd cannot take its name on this machine")
                env = {'DBUS_SYSTEM_BUS_ADDRESS': address} if address and address != 'real' else {}
                client = self.start(**env)
                client.wait_js("!document.getElementById('no-device').hidden", 15, 'the no-mouse state')
                client.wait_js("document.getElementById('no-device-hint').textContent.includes(%r)" % words,
                               10, words)
                self.assertEqual(client.js("!document.getElementById('supported-mice').hidden"), listed)
                self.assertTrue(client.js("!document.getElementById('use-demo').hidden"), 'the demo offered')
                self.assertEqual(list(client.console_errors), [], 'errors in the page console')
                client.stop()
                self.clients.remove(client)
        # The demo mouse at one click, and the choice kept.
        client = self.start()
        client.wait_js("!document.getElementById('use-demo').hidden", 15, 'the demo offered')
        client.screenshot('ratbag-no-mouse')
        client.click('#use-demo')
        client.wait_js("document.querySelectorAll('.device-card').length === 1", 15, 'the demo mouse')
        wait_for(lambda: 'deviceLibrary="libhx.so"' in self.folder.read('Resources/profiles/conf.xml'), 10,
                 what='the choice kept')
        client.click('#nav button[data-screen="settings"]')
        self.assertEqual(client.js("document.getElementById('set-device-library').value"), 'libhx.so')

    def test_standin_answers_as_the_real_daemon(self):
        """The stand-in's objects against the real daemon's (0.17) on the same
        kind of bus: every interface the stand-in serves has the real one's
        members with the real one's signatures."""
        missing = devel_missing()
        if missing:
            self.skipTest(missing)
        self.bus.start_devel()
        device = self.bus.load_mouse('eleven_buttons')
        sysname = device.rsplit('/', 1)[1]
        paths = {'manager': ROOT, 'device': device, 'profile': '%s/profile/%s/p0' % (ROOT, sysname),
                 'resolution': '%s/resolution/%s/p0/r0' % (ROOT, sysname),
                 'button': '%s/button/%s/p0/b0' % (ROOT, sysname)}
        theirs = {k: self.bus.introspect(p) for k, p in paths.items()}
        # The developer edition's own way to load test mice is no part of the API.
        theirs['manager']['org.freedesktop.ratbag1.Manager'].pop('LoadTestDevice')
        self.bus.stop_daemon()
        wait_for(lambda: not self.bus.name_owned(), 10, what='ratbagd gone')
        self.bus.start_standin(api=1, devices=[G502])
        paths.update({'device': ROOT + '/device/hidraw3', 'profile': ROOT + '/profile/hidraw3/p0',
                      'resolution': ROOT + '/resolution/hidraw3/p0/r0', 'button': ROOT + '/button/hidraw3/p0/b0'})
        mismatches = []
        for kind, path in paths.items():
            ours = self.bus.introspect(path)
            for interface, members in ours.items():
                if interface.startswith('org.freedesktop.ratbag1') and members != theirs[kind][interface]:
                    mismatches.append('%s %s: ours %s, theirs %s' % (kind, interface, members,
                                                                      theirs[kind][interface]))
        self.assertEqual(mismatches, [])


if __name__ == '__main__':
    unittest.main()
