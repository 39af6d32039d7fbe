"""The shipped page as a screen reader and a keyboard meet it: every
interactive node of the engine's own accessibility tree (the tree a screen
reader reads, through the remote-debugging protocol) has a name on every
screen, axe-core finds nothing serious on any screen, and changes the user
does not look at are read out."""
import json
import os
import time
import unittest

from client_driver import Client, ProgramFolder, wait_for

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


def show_every_kind_of_control(client):
    """The button screen makes its key and macro controls on demand."""
    client.click('#nav button[data-screen="buttons"]')
    client.choose('#button-rows tr[data-button="5"] .button-kind', '2')
    client.choose('#button-rows tr[data-button="6"] .button-kind', '5')
    client.wait_js("!!document.querySelector('#button-rows tr[data-button=\"6\"] input[type=number]')", 10)


def show_screen(client, screen):
    client.click('#nav button[data-screen="%s"]' % screen)
    client.wait_js("document.getElementById('screen-%s').classList.contains('active')" % screen)
    time.sleep(0.2)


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

    def test_axe_finds_nothing_serious(self):
        client = self.client
        client.js(axe_source() + '; true')
        show_every_kind_of_control(client)
        # A macro in the editor shows its rows' controls too.
        show_screen(client, 'macros')
        client.js("document.getElementById('macro-new').click(); true")
        for screen in SCREENS:
            with self.subTest(screen=screen):
                show_screen(client, screen)
                self.assertEqual(serious_findings(client), [], json.dumps(screen))

    def test_changes_are_read_out(self):
        client = self.client
        self.assertEqual(client.js("document.getElementById('toasts').getAttribute('aria-live')"), 'polite')
        client.click('#nav button[data-screen="performance"]')
        client.click('.dpi-stage[data-index="2"] .use-stage')
        wait_for(lambda: client.js("document.getElementById('announcer').textContent") == 'Stage 3 is active',
                 5, what='the active stage read out')


if __name__ == '__main__':
    unittest.main()
