"""The shipped page as a screen reader and a keyboard meet it: every
interactive node of the engine's own accessibility tree (the tree a screen
reader reads, through the remote-debugging protocol) has a name on every
screen, axe-core finds nothing serious on any screen, and changes the user
does not look at are read out."""
import json
import os
import shutil
import subprocess
import time
import unittest

from client_driver import (MOUSE, PROGRAM_DIALOG, Client, ProgramFolder, type_into_file_dialog, wait_for,
                           xdotool)

SCREENS = ['device', 'performance', 'buttons', 'macros', 'modes', 'system', 'settings']
# The roles a user acts on.
INTERACTIVE = {'button', 'checkbox', 'combobox', 'listbox', 'menuitem', 'radio', 'slider',
               'spinbutton', 'switch', 'tab', 'textbox', 'searchbox', 'link', 'ColorWell',
               'PopUpButton'}  # a select's own pop-up list is the select's


def unnamed_controls(client):
    """(role, DOM node id) of every interactive node without a name."""
    unnamed = []
    for node in client.command('Accessibility.getFullAXTree')['nodes']:
        role = node.get('role', {}).get('value')
        if node.get('ignored') or role not in INTERACTIVE:
            continue
        if not (node.get('name') or {}).get('value', '').strip():
            unnamed.append((role, node.get('backendDOMNodeId')))
    return unnamed


def exposed_controls(client):
    """Names of the interactive nodes a screen reader meets now (the
    engine lists hidden ones too, marked hidden)."""
    return [(node.get('name') or {}).get('value', '')
            for node in client.command('Accessibility.getFullAXTree')['nodes']
            if not node.get('ignored') and node.get('role', {}).get('value') in INTERACTIVE
            and not any(p['name'] == 'hidden' and p['value'].get('value') for p in node.get('properties', []))]


def axe_source():
    """axe-core as scripts/test.sh installs it (tests/e2e/tools pins it)."""
    tools = os.environ.get('TESK_E2E_TOOLS', os.path.join(os.path.dirname(__file__), 'tools'))
    path = os.path.join(tools, 'node_modules', 'axe-core', 'axe.min.js')
    if not os.path.isfile(path):
        raise AssertionError('axe-core is not installed at %s: run scripts/test.sh, or npm ci in '
                             'a copy of tests/e2e/tools there' % path)
    with open(path, encoding='utf-8') as f:
        return f.read()


def serious_findings(client):
    """axe-core's serious and critical violations on what is shown now, each
    as "rule (impact): the first nodes it names"."""
    found = client.js(
        "axe.run(document, {resultTypes: ['violations'], preload: false}).then(r => r.violations"
        ".filter(v => v.impact === 'serious' || v.impact === 'critical')"
        ".map(v => v.id + ' (' + v.impact + '): ' + v.nodes.slice(0, 3)"
        ".map(n => n.target.join(' ')).join(', ')))")
    return found


# Fields and secondary buttons whose edge is below 3:1 against what is
# behind them (axe-core judges text, not a control's outline).
FAINT_CONTROLS = r"""(function () {
  function rgb(c) { var m = c.match(/[\d.]+/g); return m && m.length >= 3 && (m.length < 4 || Number(m[3]) > 0) ? m.slice(0, 3).map(Number) : null; }
  function lum(c) {
    var v = c.map(function (x) { x /= 255; return x <= 0.03928 ? x / 12.92 : Math.pow((x + 0.055) / 1.055, 2.4); });
    return 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2];
  }
  function behind(el) {
    for (var e = el.parentElement; e; e = e.parentElement) { var c = rgb(getComputedStyle(e).backgroundColor); if (c) return c; }
    return [0, 0, 0];
  }
  var faint = [];
  document.querySelectorAll('.screen.active select, .screen.active input[type=number], .screen.active input:not([type]), .screen.active button.secondary').forEach(function (el) {
    if (!el.getBoundingClientRect().width || el.disabled) return;
    var edge = rgb(getComputedStyle(el).borderTopColor);
    if (!edge) return;
    var a = lum(edge), b = lum(behind(el));
    var ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
    if (ratio < 3) faint.push((el.id || el.className) + ' ' + ratio.toFixed(2));
  });
  return faint;
})()"""


def show_every_kind_of_control(client):
    """The button screen makes its key and macro controls on demand."""
    client.click('#nav button[data-screen="buttons"]')
    client.choose('#button-rows tr[data-button="5"] .button-kind', '2')
    client.choose('#button-rows tr[data-button="6"] .button-kind', '5')
    client.wait_js("!!document.querySelector('#button-rows tr[data-button=\"6\"] input[type=number]')", 10)


def show_every_control(client):
    """Every kind of control the page makes: the button screen's on
    demand, and a macro open in the editor with its rows' controls."""
    show_every_kind_of_control(client)
    show_screen(client, 'macros')
    client.js("document.getElementById('macro-new').click(); true")


def show_screen(client, screen):
    client.click('#nav button[data-screen="%s"]' % screen)
    client.wait_js("document.getElementById('screen-%s').classList.contains('active')" % screen)
    time.sleep(0.2)


class Keyboard:
    """Key presses sent to the client's window through the X server, as a
    keyboard sends them; the page is only read, never driven."""

    # The focused control shows where it is: an outline, or for a part of
    # the mouse picture its outline stroke.
    FOCUS_SHOWN = ("(function(e){var s=getComputedStyle(e);"
                   "if (e.matches('.mbtn')) return getComputedStyle(e.firstElementChild).strokeWidth === '3px';"
                   "return s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 1;})(document.activeElement)")

    def __init__(self, client):
        self.client = client
        self.window = wait_for(lambda: subprocess.run(
            ['xdotool', 'search', '--onlyvisible', '--pid', str(client.process.pid)],
            capture_output=True, text=True).stdout.split(), 20, 0.2, 'the client window')[0]
        self.focus_window()

    def focus_window(self):
        # The private X server runs no window manager: what a desktop does
        # when a dialog closes (the focus back to its window) is done here.
        xdotool('windowfocus', '--sync', self.window)
        self.client.wait_js("document.hasFocus()", 10, 'the window focused')

    def press(self, *keys):
        xdotool('key', '--delay', '40', *keys)
        time.sleep(0.1)

    def focused(self, selector):
        return self.client.js("!!document.activeElement && document.activeElement.matches(%s)"
                              % json.dumps(selector))

    def tab_to(self, selector, limit=80):
        """Tabs until `selector` has the focus; each stop on the way shows it."""
        for _ in range(limit):
            if self.focused(selector):
                return
            self.press('Tab')
            if self.client.js("document.activeElement !== document.body"):
                assert self.client.js(self.FOCUS_SHOWN), 'no visible focus on ' + self.client.js(
                    "document.activeElement.outerHTML.slice(0, 120)")
        raise AssertionError('Tab never reached ' + selector)

    def open_screen(self, screen):
        self.tab_to('#nav button[data-screen="%s"]' % screen)
        self.press('Return')
        self.client.wait_js("document.getElementById('screen-%s').classList.contains('active')" % screen)


def le16(low, high):
    return low | (high << 8)


class PageAccessTest(unittest.TestCase):
    def setUp(self):
        self.folder = ProgramFolder()
        self.client = Client(self.folder)

    def tearDown(self):
        errors = list(self.client.console_errors)
        self.client.stop()
        self.folder.remove()
        self.assertEqual(errors, [], 'errors in the page console')

    def test_every_control_has_a_name(self):
        client = self.client
        show_every_kind_of_control(client)
        for screen in SCREENS:
            with self.subTest(screen=screen):
                show_screen(client, screen)
                self.assertEqual(unnamed_controls(client), [])
        # What hidden screens hold is hidden from a screen reader too: the
        # device screen has no mouse picture.
        show_screen(client, 'device')
        self.assertEqual([n for n in exposed_controls(client) if n.startswith('Button ')], [])

    def test_axe_finds_nothing_serious(self):
        client = self.client
        client.js(axe_source() + '; true')
        show_every_control(client)
        for screen in SCREENS:
            with self.subTest(screen=screen):
                show_screen(client, screen)
                self.assertEqual(serious_findings(client), [], json.dumps(screen))
                self.assertEqual(client.js(FAINT_CONTROLS), [], 'controls without a 3:1 edge')

    def test_keyboard_alone_sets_a_stage_maps_a_button_records_a_macro_and_binds_a_mode(self):
        client, folder = self.client, self.folder
        keys = Keyboard(client)

        # A DPI stage: arrow keys on its slider, each step reaching the mouse.
        keys.open_screen('performance')
        slider = '.dpi-stage[data-index="1"] .dpi-slider'
        keys.tab_to(slider)
        # The slider steps through the values the mouse takes; its number
        # field says the value.
        shown = '.dpi-stage[data-index="1"] .dpi-value'
        before = int(client.js("document.querySelector(%s).value" % json.dumps(shown)))
        keys.press('Right', 'Right', 'Right')
        self.assertTrue(keys.focused(slider), 'the slider kept the focus')
        after = int(client.js("document.querySelector(%s).value" % json.dumps(shown)))
        self.assertGreater(after, before)

        def stage_dpi():
            props = folder.mouse_bytes('prop', MOUSE, '16', '42')
            return le16(props[2 + 5], props[3 + 5])
        wait_for(lambda: stage_dpi() == after, 10, what='stage 2 at %d DPI on the mouse' % after)

        # A button: the mouse picture selects it, its action changes with an
        # arrow key, and the focus stays on the redrawn control; the mouse
        # takes it once its function is chosen (a key pressed into the field).
        keys.open_screen('buttons')
        keys.tab_to('#buttons-mouse .mbtn[data-button="3"]')
        keys.press('space')
        client.wait_js("App.state.selectedButton === 3")
        action = '#button-rows tr[data-button="3"] .button-kind'
        keys.tab_to(action)
        old_kind = client.js("document.querySelector(%s).value" % json.dumps(action))
        keys.press('Down')
        client.wait_js("document.querySelector(%s).value !== %s" % (json.dumps(action), json.dumps(old_kind)))
        self.assertTrue(keys.focused(action), 'the action kept the focus after the redraw')
        new_kind = int(client.js("document.querySelector(%s).value" % json.dumps(action)))
        self.assertEqual(new_kind, 2)  # a key
        keys.tab_to('#button-rows tr[data-button="3"] .keycap')
        keys.press('a')
        wait_for(lambda: folder.mouse_bytes('prop', MOUSE, '19', '32')[12:16] == [2, 0, 4, 0], 10,
                 what='button 4 sending A on the mouse')

        # A macro: recorded from the keyboard, ended by Escape (which is not
        # part of it), saved with Enter.
        keys.open_screen('macros')
        keys.tab_to('#macro-new')
        keys.press('Return')
        keys.tab_to('#macro-record')
        keys.press('Return')
        client.wait_js("document.getElementById('record-state').textContent !== ''")
        time.sleep(0.3)
        keys.press('h', 'i')
        client.wait_js("document.querySelectorAll('#macro-items li').length >= 7", 10, 'the recorded items')
        keys.press('Escape')
        client.wait_js("!App.state.editor.recording", 10, 'the recording ended by Escape')
        self.assertEqual(client.js("document.querySelectorAll('#macro-items li').length"), 7)
        self.assertTrue(keys.focused('#macro-save'))
        keys.press('Return')
        wait_for(lambda: folder.mouse_bytes('read', MOUSE, '0x1000', '3')[0] == 0x4d, 10, what='the macro in slot 1')
        self.assertEqual(le16(*folder.mouse_bytes('read', MOUSE, '0x1000', '3')[1:3]), 7)

        # A mode bound to a program: the chooser opens with the focus in
        # its filter, and its last resort, the file dialog, takes the path
        # typed.
        game = folder.file('game')
        shutil.copy('/bin/sleep', game)
        keys.open_screen('modes')
        keys.tab_to('.mode-card[data-mode="2"] .bind')
        keys.press('Return')
        client.wait_js("document.getElementById('program-chooser').open", 10, 'the program chooser')
        self.assertTrue(keys.focused('#program-filter'))
        keys.tab_to('#program-browse')
        keys.press('Return')
        type_into_file_dialog(client, game, (PROGRAM_DIALOG,))
        client.wait_js("document.querySelector('.mode-card[data-mode=\"2\"] .binding').textContent === %r"
                       % game, 15)
        keys.focus_window()
        wait_for(lambda: 'bindingProcess="%s"' % game in folder.read('view/xml/configuration.xml'), 10,
                 what='the binding saved')

        # A hot-key field listens for a key but lets Tab move on and Escape
        # leave it as it was.
        keys.open_screen('settings')
        keys.tab_to('#set-showconf')
        held = client.js("document.getElementById('set-showconf').value")
        keys.press('Escape')
        keys.tab_to('#set-showconf')
        keys.press('Tab')
        self.assertFalse(keys.focused('#set-showconf'), 'Tab left the hot-key field')
        self.assertEqual(client.js("document.getElementById('set-showconf').value"), held)

    def test_program_chooser_from_the_keyboard(self):
        """The chooser of a mode's program: every control named, nothing
        serious for axe-core, Up and Down between the filter and the
        entries, Enter chooses, Escape closes it; the focus goes back to the
        card's button either way."""
        client, folder = self.client, self.folder
        client.js(axe_source() + '; true')
        keys = Keyboard(client)
        keys.open_screen('modes')
        bind = '.mode-card[data-mode="1"] .bind'
        keys.tab_to(bind)
        keys.press('Return')
        client.wait_js("document.getElementById('program-chooser').open", 10, 'the program chooser')
        # The client itself is not offered; what this user runs is (the
        # test's own Python at least).
        client.wait_js("document.querySelectorAll('#program-list .program-entry').length > 0", 10, 'the programs')
        self.assertEqual(unnamed_controls(client), [])
        self.assertEqual(serious_findings(client), [])
        self.assertTrue(keys.focused('#program-filter'))
        keys.press('Down')
        self.assertTrue(keys.focused('#program-list li:first-child .program-entry'))
        self.assertTrue(client.js(Keyboard.FOCUS_SHOWN), 'the focused entry shows it')
        keys.press('Down', 'Up', 'Up')
        self.assertTrue(keys.focused('#program-filter'))
        keys.press('Escape')
        client.wait_js("!document.getElementById('program-chooser').open", 5, 'the chooser closed by Escape')
        client.wait_js("document.activeElement.matches(%s)" % json.dumps(bind), 5, 'the focus back on the card')
        self.assertNotIn('bindingProcess="/', folder.read('view/xml/configuration.xml'))

        keys.press('Return')
        client.wait_js("document.querySelectorAll('#program-list .program-entry').length > 0", 10, 'the programs')
        keys.press('Down')
        chosen = client.js("document.activeElement.dataset.path")
        keys.press('Return')
        client.wait_js("!document.getElementById('program-chooser').open", 5, 'the chooser closed by the choice')
        client.wait_js("document.querySelector('.mode-card[data-mode=\"1\"] .binding').textContent === %s"
                       % json.dumps(chosen), 10, 'the program bound')
        client.wait_js("document.activeElement.matches(%s)" % json.dumps(bind), 5, 'the focus back on the card')

    def test_hot_key_puts_the_window_away_and_brings_it_back(self):
        """The hot key as conf.xml ships it, under a real window manager and
        with no tray: the window in front goes down to the task bar, and
        comes back to the front."""
        wm = subprocess.Popen(['openbox'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            keys = Keyboard(self.client)

            def shown():
                return subprocess.run(['xdotool', 'search', '--onlyvisible', '--pid', str(self.client.process.pid),
                                       '--name', '^tesk$'], capture_output=True, text=True).stdout.split()
            window = wait_for(shown, 20, 0.2, 'the window')[0]

            def managing():
                return '_NET_ACTIVE_WINDOW' in subprocess.run(['xprop', '-root', '_NET_SUPPORTED'], capture_output=True,
                                                             text=True).stdout
            wait_for(managing, 20, 0.2, 'openbox to manage the screen')
            xdotool('windowactivate', '--sync', window)
            time.sleep(0.3)
            keys.press('ctrl+alt+m')
            wait_for(lambda: not shown(), 10, what='the window put away')
            keys.press('ctrl+alt+m')
            wait_for(shown, 10, what='the window back')
        finally:
            wm.terminate()
            wm.wait(10)

    def test_changes_are_read_out(self):
        client = self.client
        self.assertEqual(client.js("document.getElementById('toasts').getAttribute('aria-live')"), 'polite')
        client.click('#nav button[data-screen="performance"]')
        client.click('.dpi-stage[data-index="2"] .use-stage')
        wait_for(lambda: client.js("document.getElementById('announcer').textContent") == 'Stage 3 is active',
                 5, what='the active stage read out')


if __name__ == '__main__':
    unittest.main()
