"""The shipped page in the staged client on a mouse of ratbagd's: the
client loads libhx-ratbag.so, and the stand-in ratbagd serves a Logitech
G502 Hero from Debian's device files on a private system bus. What the page
sets lands in the daemon (committed once a user action), Debian's own
ratbagctl reads it back, what the mouse lacks is greyed out with its
reason, a program's mode is one profile switch, and without ratbagd the
device screen says how to get it. Fails on any error in the page's
console."""
import os
import shutil
import subprocess
import time
import unittest

from client_driver import Client, ProgramFolder, type_into_file_dialog, wait_for, xdotool
from ratbag_bus import PrivateSystemBus

G502 = 'logitech-g502-hero.device:hidraw3'


class RatbagPageTest(unittest.TestCase):
    def setUp(self):
        self.folder = ProgramFolder()
        self.bus = PrivateSystemBus()
        self.clients = []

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
        env.update(self.bus.environment())
        client = Client(self.folder, env)
        self.clients.append(client)
        return client

    def held_stage(self, stage, profile=0):
        return self.bus.held('hidraw3')['profiles'][profile]['stages'][stage]['dpi']

    def ratbagctl(self, *args):
        env = dict(os.environ, **self.bus.environment())
        return subprocess.run(['ratbagctl', *args], env=env, capture_output=True, text=True,
                              timeout=30).stdout

    def test_dpi_change_lands_once_and_ratbagctl_reads_it(self):
        self.bus.start_standin(api=1, devices=[G502])
        client = self.start()
        client.wait_js("document.querySelector('.device-card h2') && "
                       "document.querySelector('.device-card h2').textContent === 'Logitech G502 Hero'",
                       15, 'the G502 listed')
        client.click('#nav button[data-screen="performance"]')
        client.wait_js("document.querySelector('.dpi-stage[data-index=\"1\"] .dpi-value').value === '800'",
                       10, 'stage 2 as the mouse holds it')
        self.bus.hook('reset_calls')
        client.type_into('.dpi-stage[data-index="1"] .dpi-value', '1650')
        wait_for(lambda: self.held_stage(1) == 1650, 10, what='stage 2 at 1650 DPI in the daemon')
        client.wait_js('Native.pendingCount() === 0', 10, 'the answers')
        calls = self.bus.calls()
        self.assertEqual(calls.get('Set:Resolution'), 1, calls)
        self.assertEqual(calls.get('Commit'), 1, calls)
        # Debian's ratbagctl sees what the page set.
        listed = self.ratbagctl('list')
        device = listed.split(':')[0].strip()
        self.assertIn('Logitech G502 Hero', listed)
        self.assertRegex(self.ratbagctl(device, 'info'), r'1: 1650dpi')

    def test_what_the_mouse_lacks_is_greyed_out_with_its_reason(self):
        self.bus.start_standin(api=1, devices=[G502])
        client = self.start()
        client.wait_js("document.querySelectorAll('.device-card').length === 1", 15, 'the mouse')
        client.click('#nav button[data-screen="performance"]')
        client.wait_js("document.querySelectorAll('.dpi-stage').length === 5", 10, 'five stages')
        reason = 'Not available on this mouse'
        for selector in ('#lift-off', '#dpi-count', '.dpi-stage[data-index="0"] input[type=color]'):
            self.assertTrue(client.js("document.querySelector(%r).disabled" % selector), selector)
            self.assertEqual(client.js("document.querySelector(%r).title" % selector), reason)
        self.assertFalse(client.js("document.getElementById('report-rate').disabled"))
        client.screenshot('ratbag-performance')
        # Three onboard profiles: modes 4 and 5 are not this mouse's.
        client.click('#nav button[data-screen="modes"]')
        self.assertTrue(client.js("document.querySelector('.mode-card[data-mode=\"3\"] .activate').disabled"))
        self.assertFalse(client.js("document.querySelector('.mode-card[data-mode=\"2\"] .activate').disabled"))
        # A button cannot switch to a given mode, only to the next one.
        client.click('#nav button[data-screen="buttons"]')
        client.choose('#button-rows tr[data-button="7"] .button-kind', '4')
        client.wait_js("document.querySelector('#button-rows tr[data-button=\"7\"] .button-detail')", 10)
        self.assertEqual(client.js("[...document.querySelector('#button-rows tr[data-button=\"7\"] "
                                   ".button-detail').options].filter(o => !o.disabled).map(o => o.value)"),
                         ['255'])

    def test_macro_with_waits_lands_with_one_commit(self):
        self.bus.start_standin(api=1, devices=[G502])
        client = self.start()
        client.wait_js("document.querySelectorAll('.device-card').length === 1", 15, 'the mouse')
        client.click('#nav button[data-screen="macros"]')
        client.click('#macro-new')
        client.click('#macro-record')
        client.wait_js("document.getElementById('record-state').textContent !== ''")
        time.sleep(0.3)
        xdotool('key', '--delay', '80', 'h', 'i')
        client.wait_js("document.querySelectorAll('#macro-items li').length >= 7", 10, 'the recorded items')
        client.click('#macro-stop')
        client.click('#macro-save')
        client.wait_js('Native.pendingCount() === 0', 10, 'the save')
        self.bus.hook('reset_calls')
        client.click('#nav button[data-screen="buttons"]')
        client.choose('#button-rows tr[data-button="7"] .button-kind', '5')

        def played():
            kind, events = self.bus.held('hidraw3')['profiles'][0]['buttons'][7]
            return events if kind == 4 else None
        events = wait_for(played, 10, what='button 8 playing the macro')
        keys = [(t, v) for t, v in events if t != 3]
        self.assertEqual(keys, [(1, 35), (2, 35), (1, 23), (2, 23)])  # h down, h up, i down, i up
        self.assertTrue(any(t == 3 for t, v in events), events)  # the recorded waits
        client.wait_js('Native.pendingCount() === 0', 10, 'the answers')
        self.assertEqual(self.bus.calls().get('Commit'), 1)

    def test_program_switch_is_one_profile_switch(self):
        self.bus.start_standin(api=1, devices=[G502])
        game = self.folder.file('game')
        shutil.copy('/bin/sleep', game)
        client = self.start(TESK_PROCESS_POLL_MS='300')
        client.click('#nav button[data-screen="modes"]')
        client.js("document.querySelector('.mode-card[data-mode=\"2\"] .bind').scrollIntoView()")
        client.click('.mode-card[data-mode="2"] .bind')
        type_into_file_dialog(client, game)
        wait_for(lambda: 'bindingProcess="%s"' % game in self.folder.read('view/xml/configuration.xml'), 10,
                 what='the binding saved')
        client.wait_js('Native.pendingCount() === 0', 10, 'the answers')
        self.bus.hook('reset_calls')
        running = subprocess.Popen([game, '60'])
        try:
            wait_for(lambda: self.bus.held('hidraw3')['profiles'][2]['active'], 15, what='profile 3 active')
            client.wait_js("document.querySelector('.mode-card[data-mode=\"2\"]').classList.contains('selected')",
                           15, 'mode 3 on the page')
            client.wait_js('Native.pendingCount() === 0', 10, 'the answers')
            calls = self.bus.calls()
            self.assertEqual(calls.get('SetActive'), 1, calls)
            self.assertNotIn('Commit', calls)
        finally:
            running.kill()
            running.wait()

    def test_without_ratbagd_the_device_screen_says_how_to_get_it(self):
        client = self.start()
        client.wait_js("!document.getElementById('no-device').hidden", 15, 'the no-mouse state')
        client.wait_js("document.querySelector('#no-device p').textContent.includes('sudo apt install ratbagd')",
                       10, 'the hint')
        client.screenshot('ratbag-no-daemon')
        # The settings screen brings the demo mouse at once.
        client.click('#nav button[data-screen="settings"]')
        client.choose('#set-device-library', 'libhx.so')
        client.wait_js("document.querySelectorAll('.device-card').length === 1", 15, 'the demo mouse')
        wait_for(lambda: 'deviceLibrary="libhx.so"' in self.folder.read('Resources/profiles/conf.xml'), 10,
                 what='the choice kept')

    def test_standin_speaks_the_real_daemons_manager(self):
        """The stand-in's manager against Debian's real ratbagd on the same
        kind of bus (the real one has no mice here: no hidraw devices)."""
        real = self.bus.start_real_ratbagd()
        if real is None:
            self.skipTest('ratbagd cannot take its name on this machine')
        theirs = self.bus.introspect('/org/freedesktop/ratbag1')
        self.bus.stop_daemon()
        wait_for(lambda: not self.bus.name_owned(), 10, what='ratbagd gone')
        self.bus.start_standin(api=1)
        ours = self.bus.introspect('/org/freedesktop/ratbag1')
        manager = 'org.freedesktop.ratbag1.Manager'
        self.assertEqual(ours[manager], theirs[manager])
        self.assertEqual(theirs[manager], {'APIVersion': 'i', 'Devices': 'ao'})


if __name__ == '__main__':
    unittest.main()
