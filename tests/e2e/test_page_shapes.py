"""The shipped page on mice of other shapes, without a mouse daemon: the
simulated library plays a shape file (tests/shapes/) and describes that
mouse. The page draws the mouse it has (its buttons, profiles with their
names and whether they are on, X and Y apart, its rates, its lights), every
change lands in the profile the page shows, a function the page has no kind
for is kept, and another program's change reaches the page. Fails on any
error in the page's console."""
import json
import os
import unittest

from client_driver import Client, ProgramFolder, wait_for

SHAPES = os.environ.get('TESK_SHAPES', os.path.join(os.path.dirname(__file__), '..', 'shapes'))
MOUSE = 'SHAPED\\1'


class ShapedMousePageTest(unittest.TestCase):
    def setUp(self):
        self.folder = ProgramFolder()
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
        self.folder.remove()

    def start(self, shape):
        path = shape if os.path.isabs(shape) else os.path.join(SHAPES, shape + '.json')
        with open(self.folder.file('libhx.conf'), 'w', encoding='utf-8') as f:
            f.write('report_interval_ms = 0\n'
                    'device = Shaped Mouse, 1.0.0, SN1, 01, %s, /dev/hidraw-s1\n'
                    'shape = %s\n' % (MOUSE, path))
        client = Client(self.folder)
        self.clients.append(client)
        client.wait_js("document.querySelectorAll('.device-card').length === 1", 15, 'the mouse')
        return client

    def held(self):
        answer = self.folder.hxctl('describe', MOUSE)
        self.assertTrue(answer.startswith('ok '), answer)
        return json.loads(answer[3:])

    def test_eleven_buttons_and_six_named_profiles(self):
        client = self.start('eleven_buttons')
        # The mouse starts in its sixth profile: the page shows that one.
        client.wait_js("document.getElementById('mode-badge').textContent.includes('Profile 6')", 10)
        client.click('#nav button[data-screen="buttons"]')
        self.assertEqual(client.js("document.querySelectorAll('#button-rows tr').length"), 11)
        self.assertEqual(client.js("document.querySelectorAll('#buttons-mouse .mbtn').length"), 11)
        # Mouse buttons up to the mouse's count; what the page cannot name is
        # shown as what it is, and kept while another button changes.
        self.assertEqual(client.js("[...document.querySelector('#button-rows tr[data-button=\"8\"] "
                                   ".button-detail').options].map(o => o.value).slice(-1)[0]"), '11')
        self.assertEqual(client.js("document.querySelector('#button-rows tr[data-button=\"10\"] "
                                   ".button-kind').value"), '7')
        client.choose('#button-rows tr[data-button="9"] .button-detail', '1')  # double-click
        wait_for(lambda: self.held()['profiles'][5]['buttons'][9]['record'] == [6, 1, 0, 0], 10,
                 what='button 10 double-clicks in profile 6')
        self.assertEqual(self.held()['profiles'][5]['buttons'][10]['record'], [7, 0, 0, 0])
        self.assertEqual(self.held()['profiles'][0]['buttons'][9]['record'], [6, 17, 0, 0])
        client.screenshot('shape-eleven-buttons')
        # Six modes with their names; the fourth switched off, and on again.
        client.click('#nav button[data-screen="modes"]')
        self.assertEqual(client.js("document.querySelectorAll('.mode-card').length"), 6)
        self.assertEqual(client.js("document.querySelector('.mode-card[data-mode=\"2\"] .name').textContent"),
                         'Shooter')
        self.assertTrue(client.js("document.querySelector('.mode-card[data-mode=\"3\"] .activate').disabled"))
        client.click('.mode-card[data-mode="3"] .toggle')
        wait_for(lambda: self.held()['profiles'][3]['enabled'], 10, what='profile 4 switched on')
        client.wait_js("!document.querySelector('.mode-card[data-mode=\"3\"] .activate').disabled", 10)

    def test_xy_mouse_with_lights(self):
        client = self.start('xy_leds')
        client.click('#nav button[data-screen="performance"]')
        client.wait_js("document.getElementById('xy-apart').checked", 10, 'X and Y apart')
        # The slider steps through the 61 values the mouse takes, no others.
        self.assertEqual(client.js("document.querySelector('.dpi-stage[data-index=\"0\"] .dpi-slider.x').max"), '60')
        client.type_into('.dpi-stage[data-index="2"] .dpi-value.y', '900')
        wait_for(lambda: self.held()['profiles'][0]['stages'][2] == {'x': 2400, 'y': 900, 'enabled': True}, 10,
                 what='stage 3 at 2400 x 900')
        # A value the mouse does not take is put on the nearest it does.
        client.type_into('.dpi-stage[data-index="2"] .dpi-value.x', '5290')
        wait_for(lambda: self.held()['profiles'][0]['stages'][2]['x'] == 5200, 10, what='5200, the nearest')
        self.assertEqual(client.js("[...document.getElementById('report-rate').options].map(o => o.value)"),
                         ['125', '250', '500', '1000'])
        client.screenshot('shape-xy-performance')
        client.click('#nav button[data-screen="lighting"]')
        self.assertEqual(client.js("document.querySelectorAll('.led-card').length"), 2)
        client.choose('.led-card[data-index="1"] .led-mode', 'cycle')
        wait_for(lambda: self.held()['profiles'][0]['leds'][1]['mode'] == 'cycle', 10, what='light 2 cycling')
        client.screenshot('shape-xy-lighting')

    def test_another_programs_change_reaches_the_page(self):
        client = self.start('xy_leds')
        client.click('#nav button[data-screen="performance"]')
        self.assertTrue(self.folder.hxctl('change', MOUSE, json.dumps(
            {'profile': 1, 'activate': True})).startswith('ok'))
        client.wait_js("document.getElementById('mode-badge').textContent.includes('Office')", 5, 'Office shown')
        self.assertTrue(self.folder.hxctl('change', MOUSE, json.dumps(
            {'profile': 1, 'stages': [{'index': 0, 'x': 1200, 'y': 600}]})).startswith('ok'))
        client.wait_js("document.querySelector('.dpi-stage[data-index=\"0\"] .dpi-value.y').value === '600'", 5)
        # The page's next edit lands in the profile it shows now.
        client.choose('#report-rate', '500')
        wait_for(lambda: self.held()['profiles'][1]['rate'] == 500, 10, what='500 Hz in profile 2')
        self.assertEqual(self.held()['profiles'][0]['rate'], 1000)
        wait_for(lambda: 'hz="500"' in self.folder.read('view/xml/profile1.xml'), 10, what="profile 2's document")
        self.assertNotIn('hz="500"', self.folder.read('view/xml/profile0.xml'))

    def test_one_profile_three_buttons(self):
        client = self.start('one_profile')
        client.click('#nav button[data-screen="modes"]')
        self.assertEqual(client.js("document.querySelectorAll('.mode-card').length"), 1)
        client.click('#nav button[data-screen="performance"]')
        self.assertTrue(client.js("document.getElementById('report-rate').disabled"))
        self.assertTrue(client.js("document.getElementById('dpi-count').disabled"))
        self.assertEqual(client.js("document.querySelector('.dpi-stage[data-index=\"0\"] .dpi-slider.x').max"), '2')
        self.assertTrue(client.js("document.getElementById('nav-lighting').hidden"))
        client.click('#nav button[data-screen="buttons"]')
        self.assertEqual(client.js("document.querySelectorAll('#button-rows tr').length"), 3)
        # A kept document from another mouse (an import) gives a button only
        # what this one can do: no switch to a mode by number, mouse buttons
        # up to five, its specials, a macro slot that holds something.
        cases = [([4, 2, 0, 0], False), ([4, 255, 0, 0], True), ([1, 6, 0, 0], False), ([1, 5, 0, 0], True),
                 ([3, 6, 0, 0], True), ([3, 9, 0, 0], False), ([6, 7, 0, 0], False), ([6, 17, 0, 0], True),
                 ([5, 3, 1, 0], False), ([5, 0, 1, 0], True), ([2, 1, 0, 0], False), ([2, 1, 4, 0], True),
                 ([7, 0, 0, 0], False), ([0, 0, 0, 0], True)]
        answers = client.js("%s.map(r => MouseShape.takesRecord(App.state.mouse, App.state.mouse.profiles[0].buttons[0], "
                            "{kind: r[0], a: r[1], b: r[2], c: r[3]}, [0]))" % json.dumps([c[0] for c in cases]))
        self.assertEqual(list(zip([c[0] for c in cases], answers)), [(c[0], c[1]) for c in cases])

    def test_a_mouse_whose_settings_the_computer_cannot_keep(self):
        """A mouse of ratbagd's where the user has no home folder: what the
        daemon cannot hold lasts until tesk quits, and the device screen
        says so; with a home, nothing is said."""
        for keeps in (False, True):
            with self.subTest(keeps=keeps):
                with open(os.path.join(SHAPES, 'one_profile.json'), encoding='utf-8') as f:
                    shape = json.load(f)
                shape['features']['hostStore'] = keeps
                path = os.path.join(self.folder.root, 'shape-%s.json' % keeps)
                with open(path, 'w', encoding='utf-8') as f:
                    json.dump(shape, f)
                client = self.start(path)
                hidden = client.js("document.getElementById('host-store-off').hidden")
                self.assertEqual(hidden, keeps)
                if not keeps:
                    self.assertIn('no home folder', client.js("document.getElementById('host-store-off').textContent"))
                client.stop()
                self.clients.remove(client)


if __name__ == '__main__':
    unittest.main()
