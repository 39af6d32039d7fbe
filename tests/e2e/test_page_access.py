"""The shipped page as a screen reader and a keyboard meet it: every
interactive node of the engine's own accessibility tree (the tree a screen
reader reads, through the remote-debugging protocol) has a name on every
screen, and changes the user does not look at are read out."""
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
        # Every kind of control the button screen makes: a key and a macro too.
        client.click('#nav button[data-screen="buttons"]')
        client.choose('#button-rows tr[data-button="5"] .button-kind', '2')
        client.choose('#button-rows tr[data-button="6"] .button-kind', '5')
        client.wait_js("!!document.querySelector('#button-rows tr[data-button=\"6\"] input[type=number]')", 10)
        for screen in SCREENS:
            with self.subTest(screen=screen):
                client.click('#nav button[data-screen="%s"]' % screen)
                client.wait_js("document.getElementById('screen-%s').classList.contains('active')" % screen)
                time.sleep(0.2)
                self.assertEqual(unnamed_controls(client), [])

    def test_changes_are_read_out(self):
        client = self.client
        self.assertEqual(client.js("document.getElementById('toasts').getAttribute('aria-live')"), 'polite')
        client.click('#nav button[data-screen="performance"]')
        client.click('.dpi-stage[data-index="2"] .use-stage')
        wait_for(lambda: client.js("document.getElementById('announcer').textContent") == 'Stage 3 is active',
                 5, what='the active stage read out')


if __name__ == '__main__':
    unittest.main()
