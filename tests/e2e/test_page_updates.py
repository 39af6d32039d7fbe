"""Online updates as the settings screen shows them, in the staged client
against the loopback update service (tools/update_service) and its faults:
every answer of a check the user starts is said on the page in words, with
the technical details behind a disclosure; and where updates are off (no
update key, or a program the system's package manager updates) the screen
says so and offers no check."""
import json
import os
import shutil
import subprocess
import tempfile
import unittest

from client_driver import Client, ProgramFolder, free_port, wait_for

KEYED = os.environ.get('TESK_KEYED_CLIENT', '')
UNKEYED = os.environ.get('TESK_UNKEYED_CLIENT', '')
SERVICE = os.environ.get('TESK_UPDATE_SERVICE_TOOL', '')
# The service signs its answers with the test key, which the keyed client trusts.
TEST_KEY = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'update', 'keys', 'test_key.sec')

STATUS = r"""(function () {
  var s = document.getElementById('update-status'), d = document.getElementById('update-details');
  return {hidden: s.hidden, text: s.textContent, bad: s.classList.contains('bad'),
          detailsHidden: d.hidden, details: document.getElementById('update-details-text').textContent,
          buttonDisabled: document.getElementById('check-update').disabled};
})()"""


class UpdateService:
    """One run of tools/update_service on `port` with an answer and a fault;
    the answer is signed with the test key unless `unsigned` is among the
    options."""

    def __init__(self, port, answer, *options):
        self.folder = tempfile.mkdtemp(prefix='tesk-service-')
        path = os.path.join(self.folder, 'answer.json')
        with open(path, 'w', encoding='utf-8') as f:
            f.write(answer)
        signing = [] if 'unsigned' in options else ['--key', TEST_KEY]
        options = [o for o in options if o != 'unsigned']
        self.process = subprocess.Popen([SERVICE, '--port', str(port), '--answer', path,
                                         '--packages', self.folder, *signing, *options],
                                        stdout=subprocess.PIPE, text=True)
        first = self.process.stdout.readline()
        if not first.startswith('listening on'):
            raise AssertionError('the update service did not start: %r' % first)

    def next_request(self):
        return self.process.stdout.readline().strip()

    def stop(self):
        self.process.terminate()
        self.process.wait(10)
        self.process.stdout.close()
        shutil.rmtree(self.folder, ignore_errors=True)


@unittest.skipUnless(KEYED and UNKEYED and SERVICE, 'needs the test clients and the update service')
class PageUpdatesTest(unittest.TestCase):
    def setUp(self):
        self.folder = ProgramFolder()
        self.clients = []
        self.services = []

    def tearDown(self):
        for client in self.clients:
            errors = list(client.console_errors)
            client.stop()
            self.assertEqual(errors, [], 'errors in the page console')
        for service in self.services:
            service.stop()
        self.folder.remove()

    def start(self, binary, installed=False, service_port=None):
        """The client of `binary` (trusting the test key, or no key) in the
        program folder, installed or portable, asking the service on
        `service_port` (none: a closed port)."""
        shutil.copy2(binary, self.folder.file('tesk'))
        marker = self.folder.file('installed-copy')
        if installed:
            with open(marker, 'w') as f:
                f.write('installed')
        elif os.path.exists(marker):
            os.remove(marker)
        env = {'TESK_UPDATE_SERVICE': 'http://127.0.0.1:%d' % (service_port or 9)}
        client = Client(self.folder, env)
        self.clients.append(client)
        client.click('#nav button[data-screen="settings"]')
        client.wait_js('!!App.state.updates', 20, 'where updates come from')
        return client

    def service(self, port, answer, *options):
        service = UpdateService(port, answer, *options)
        self.services.append(service)
        return service

    def test_each_answer_of_a_check_is_said(self):
        offer = json.dumps({'code': 0, 'ret': {'type': '0', 'deployment': 'html', 'version': '2.0',
                                               'notes': 'Faster.',
                                               'devicePackage': 'http://127.0.0.1:9/html.upd'}})
        cases = [
            # name, answer, service options (None: nobody listens), said, a failure, details
            ('no network', '{"code":1}', None,
             'The update service could not be reached. Check your internet connection, then try again later.',
             True, '/api/system/upgrade?'),
            ('service error', '{"code":1}', ['--fault', '500', '--fault-answer'],
             'The update service answered with an error. Try again later.', True, 'HTTP 500'),
            ('unreadable answer', '<html>not the service</html>', [],
             'The update service sent an answer tesk cannot read. Try again later.', True,
             '<html>not the service</html>'),
            ('up to date', '{"code":1}', [], 'You have the latest version.', False, None),
            ('newer version', offer, [],
             'Version 2.0 is available: the update window shows what is new.', False, None),
            # An offer the release key did not sign, or that has expired, is not taken.
            ('unsigned offer', offer, ['unsigned'],
             "The update service sent an answer without the signature of tesk's makers, so tesk "
             "did not trust it. Try again later; if this keeps happening, something on your "
             "connection may be changing it.", True, 'no signature'),
            ('expired offer', offer, ['--answer-age', '7200', '--answer-lifetime', '3600'],
             "The update service sent an answer that is out of date. Check that your computer's "
             "date and time are right, then try again.", True, "this computer's clock says"),
        ]
        for name, answer, options, said, failure, details in cases:
            with self.subTest(name):
                port = free_port()
                # The quiet check at start finds nothing; then the service
                # the user's check meets takes its place.
                quiet = self.service(port, '{"code":1}')
                client = self.start(KEYED, service_port=port)
                self.assertIn('/api/system/upgrade', quiet.next_request())
                quiet.stop()
                self.services.remove(quiet)
                if options is not None:
                    self.service(port, answer, *options)
                self.assertFalse(client.js("document.getElementById('check-update').hidden"))
                client.click('#check-update')
                shown = client.wait_js("(function(){var s=%s; return s.text !== %s && !s.buttonDisabled && s;})()"
                                       % (STATUS, json.dumps('Checking for updates…')), 40,
                                       'the answer of the check')
                self.assertFalse(shown['hidden'])
                self.assertEqual(shown['text'], said)
                self.assertEqual(shown['bad'], failure)
                # The technical part is not up front, but one click away.
                self.assertNotIn('HTTP', shown['text'])
                self.assertNotIn('127.0.0.1', shown['text'])
                self.assertEqual(shown['detailsHidden'], details is None)
                if details:
                    self.assertIn(details, shown['details'])
                    self.assertFalse(client.js("document.getElementById('update-details').open"))
                client.screenshot('update-check-' + name.replace(' ', '-'))
                errors = list(client.console_errors)
                client.stop()
                self.clients.remove(client)
                self.assertEqual(errors, [], 'errors in the page console')

    def test_no_check_where_updates_are_off(self):
        cases = [
            # name, client, installed, button shown, what the screen says of updates
            ('no update key', UNKEYED, False, False, 'Updates are not set up in this copy of tesk.'),
            ('installed, no update key', UNKEYED, True, False,
             "This copy was installed by the system's package manager, which keeps it up to date."),
            ('installed, with a key', KEYED, True, True,
             "The system's package manager updates this copy of tesk; updates of its screens can "
             "still be checked for here."),
            ('portable, with a key', KEYED, False, True, None),
        ]
        for name, binary, installed, button, says in cases:
            with self.subTest(name):
                client = self.start(binary, installed=installed)
                self.assertEqual(client.js("!document.getElementById('check-update').hidden"), button)
                source = client.js("(function(){var p=document.getElementById('update-source');"
                                   "return p.hidden ? null : p.textContent;})()")
                self.assertEqual(source, says)
                # Nothing of a failure shows before a check was asked for.
                self.assertTrue(client.js("document.getElementById('update-status').hidden"))
                errors = list(client.console_errors)
                client.stop()
                self.clients.remove(client)
                self.assertEqual(errors, [], 'errors in the page console')


if __name__ == '__main__':
    unittest.main()
