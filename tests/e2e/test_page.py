"""The shipped page in the staged client, with the simulated mouse, driven
as a person would: clicks and keys into the page, the file dialogs and the
keyboard. Each test starts the client in a private program folder and
fails on any error in the page's console. Screenshots of the main screens
go to TESK_SCREENSHOT_DIR."""
import ctypes
import os
import shutil
import signal
import subprocess
import time
import unittest

import websocket

from client_driver import (EXPORT_DIALOG, IMPORT_DIALOG, MOUSE, Client, ProgramFolder, cancel_file_dialog,
                           choose_program_file, focus_file_dialog, type_into_file_dialog, wait_for, xdotool)


def le16(lo, hi):
    return lo | (hi << 8)


def process_ended(pid):
    """Gone, or a zombie its parent has not reaped yet."""
    try:
        with open('/proc/%d/stat' % pid) as stat:
            return stat.read().split()[2] == 'Z'
    except OSError:
        return True


def stop_session_bus(bus, env):
    """Ends a private session bus, and first the xfconfd it started: it
    writes its files as it ends, which must happen before the home goes."""
    reply = subprocess.run(['dbus-send', '--session', '--print-reply', '--dest=org.freedesktop.DBus', '/',
                            'org.freedesktop.DBus.GetConnectionUnixProcessID', 'string:org.xfce.Xfconf'],
                           env=dict(os.environ, **env), capture_output=True, text=True)
    if reply.returncode == 0:
        pid = int(reply.stdout.split()[-1])
        os.kill(pid, signal.SIGTERM)
        wait_for(lambda: process_ended(pid), 10, what='xfconfd to end')
    bus.terminate()
    bus.wait(5)


def private_x_server():
    """An X server of the test's own, fresh from its start: (process, display)."""
    read, write = os.pipe()
    server = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0', '1280x900x24', '-nolisten', 'tcp',
                               '-noreset'], pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        return server, ':' + f.readline().strip()


def pointer_control(display):
    """The X server's pointer acceleration and threshold:
    [numerator, denominator, threshold]."""
    x11 = ctypes.CDLL('libX11.so.6')
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XGetPointerControl.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_int)] * 3
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        return None
    values = [ctypes.c_int() for _ in range(3)]
    x11.XGetPointerControl(connection, *[ctypes.byref(v) for v in values])
    x11.XCloseDisplay(connection)
    return [v.value for v in values]


class PageTest(unittest.TestCase):
    def setUp(self):
        self.folder = ProgramFolder()
        self.clients = []

    def start(self, **env):
        client = Client(self.folder, env)
        self.clients.append(client)
        return client

    def tearDown(self):
        for client in self.clients:
            try:
                if client.ws:
                    client.pump()
            except Exception:
                pass  # the page went with its client
            errors = list(client.console_errors)
            client.stop()
            self.assertEqual(errors, [], 'errors in the page console')
        self.folder.remove()

    def dpi_stage(self, stage):
        props = self.folder.mouse_bytes('prop', MOUSE, '16', '42')
        return le16(props[2 + stage * 5], props[3 + stage * 5])

    def test_byte_layouts_and_key_tables(self):
        """The page's pure rules, as tables, in the page itself."""
        client = self.start()
        cases = [
            ("DeviceMap.toHexList([10, 255, 0])", '0x0a,0xff,0x00'),
            ("DeviceMap.parseHexList('0x0a,0xff,0x00')", [10, 255, 0]),
            ("DeviceMap.parseHexList('')", []),
            ("DeviceMap.encodeDpi({dpiCount: 2, dpiActive: 1, stages: [{dpi: 800, color: '#ff0000'},"
             " {dpi: 26000, color: '#0000ff'}]}).slice(0, 12)", [2, 1, 0x20, 3, 255, 0, 0, 0x90, 0x65, 0, 0, 255]),
            # A stage the mouse never set reads with a usable value.
            ("DeviceMap.decodeDpi([1, 0, 0x20, 3, 1, 2, 3].concat(new Array(35).fill(0)), {}).stages.slice(0, 2)",
             [{'dpi': 800, 'color': '#010203'}, {'dpi': 1600, 'color': '#ffffff'}]),
            ("DeviceMap.encodeMacro([{kind: 'down', vk: 65, ext: false}, {kind: 'delay', ms: 70000},"
             " {kind: 'up', vk: 13, ext: true}])", [0x4d, 3, 0, 1, 65, 0, 0, 2, 0xff, 0xff, 0, 0, 13, 1, 0]),
            ("DeviceMap.decodeMacro(DeviceMap.encodeMacro([{kind: 'delay', ms: 300}, {kind: 'up', vk: 13, ext: true}]))",
             [{'kind': 'delay', 'ms': 300}, {'kind': 'up', 'vk': 13, 'ext': True}]),
            ("DeviceMap.decodeMacro([0, 0, 0])", None),
            ("DeviceMap.macroFits(new Array(255).fill({kind: 'delay', ms: 1}))", True),
            ("DeviceMap.macroFits(new Array(256).fill({kind: 'delay', ms: 1}))", False),
            ("DeviceMap.macroAddress(59).toString(16)", 'fc00'),
            ("[Keys.hidUsage('KeyA'), Keys.hidUsage('Digit0'), Keys.hidUsage('Digit1'), Keys.hidUsage('F12'),"
             " Keys.hidUsage('ArrowUp'), Keys.hidUsage('F13')]", [4, 39, 30, 69, 82, 0]),
            ("Keys.comboName(1 | 4, 16)", 'Ctrl+Alt+M'),
            ("[Keys.vkName(65), Keys.vkName(13), Keys.vkName(112), Keys.vkName(99)]", ['A', 'Enter', 'F1', 'Num 3']),
            ("Keys.hotkeyText({key: 'm', code: 'KeyM', ctrlKey: true, altKey: true})", 'Ctrl+Alt+M'),
            ("Keys.hotkeyText({key: 'Control', code: 'ControlLeft', ctrlKey: true})", None),
        ]
        for expression, expected in cases:
            with self.subTest(expression=expression):
                self.assertEqual(client.js(expression), expected)

    def test_page_shows_even_when_its_first_reads_fail(self):
        """The page stays hidden until its first reads are in; a document
        that does not parse must not leave the window blank."""
        with open(self.folder.file('view/xml/configuration.xml'), 'w', encoding='utf-8') as f:
            f.write('<conf><broken')
        client = Client(self.folder, None, wait=False)
        self.clients.append(client)
        client.wait_js("document.body && document.body.classList.contains('shown')", 10, 'the page shown')
        self.assertGreater(client.js("document.getElementById('btn-close').getBoundingClientRect().width"), 0)
        self.assertNotEqual(client.js("document.body.dataset.ready"), 'true')
        client.console_errors.clear()  # the failed read is reported in the page's console

    def test_dpi_stage_reaches_the_mouse_and_survives_a_restart(self):
        client = self.start()
        client.screenshot('device')
        client.click('#nav button[data-screen="performance"]')
        self.assertEqual(client.js("document.querySelector('.dpi-stage[data-index=\"2\"] .dpi-value').value"), '3200')
        client.type_into('.dpi-stage[data-index="2"] .dpi-value', '2400')
        wait_for(lambda: self.dpi_stage(2) == 2400, 10, what='stage 3 at 2400 DPI on the mouse')
        # The mode's copy in the mouse's memory, and the mode's document.
        wait_for(lambda: le16(*self.folder.mouse_bytes('read', MOUSE, '0x0', '76')[12:14]) == 2400, 10,
                 what='the mode block in memory')
        wait_for(lambda: 'dpi="2400"' in self.folder.read('view/xml/profile0.xml'), 10, what='the saved profile')
        # A value off the 50-DPI grid is put on it; one past the maximum is capped.
        client.type_into('.dpi-stage[data-index="0"] .dpi-value', '1234')
        wait_for(lambda: self.dpi_stage(0) == 1250, 10, what='stage 1 rounded to 1250')
        client.choose('#report-rate', '250')
        wait_for(lambda: self.folder.mouse_bytes('prop', MOUSE, '17', '1') == [2], 10, what='250 Hz')
        client.screenshot('performance')
        client.stop()

        again = self.start()
        again.click('#nav button[data-screen="performance"]')
        self.assertEqual(again.js("document.querySelector('.dpi-stage[data-index=\"2\"] .dpi-value').value"), '2400')
        self.assertEqual(again.js("document.getElementById('report-rate').value"), '250')
        self.assertEqual(self.dpi_stage(2), 2400)

    def test_slider_release_sends_only_what_changed(self):
        """One DPI slider released: one property write, the mode's block,
        one profile edit and one save; nothing else of the profile."""
        client = self.start()
        client.click('#nav button[data-screen="performance"]')
        client.js("""(function () {
            window.sent = [];
            var original = window.cefQuery;
            window.cefQuery = function (o) {
                try { sent.push(JSON.parse(o.request)); } catch (e) {}
                return original.apply(this, arguments);
            };
            // The slider steps through the values the mouse takes: 1750 DPI
            // is the 34th of the demo mouse's (100 to 26000 in steps of 50).
            var range = document.querySelector('.dpi-stage[data-index="1"] input[type=range]');
            range.value = '33';
            range.dispatchEvent(new Event('change'));
            return true;
        })()""")
        client.wait_js("sent.some(function (r) { return r.funcname === 'savexml'; })", 10, 'the save')
        client.wait_js('Native.pendingCount() === 0', 10, 'the answers')
        sent = client.js('sent')
        self.assertEqual([r['funcname'] for r in sent],
                         ['changeDevice', 'writeByAddr', 'modifyProfile', 'savexml'])
        self.assertEqual(sent[2]['xpath'], '/profile/dpi/stage[@index="1"]')
        self.assertEqual((sent[2]['attribute'], sent[2]['attributeValue']), ('dpi;y', '1750;1750'))
        self.assertEqual(self.dpi_stage(1), 1750)
        wait_for(lambda: 'dpi="1750"' in self.folder.read('view/xml/profile0.xml'), 10, what='the saved profile')

    def test_macro_is_recorded_from_the_keyboard_and_stored(self):
        client = self.start()
        client.click('#nav button[data-screen="macros"]')
        client.click('#macro-new')
        client.type_into('#macro-name', 'Greeting')
        client.click('#macro-record')
        client.wait_js("document.getElementById('record-state').textContent !== ''")
        time.sleep(0.3)
        xdotool('key', '--delay', '60', 'h', 'i')
        # h down, delay, h up, delay, i down, delay, i up
        client.wait_js("document.querySelectorAll('#macro-items li').length >= 7", 10, 'the recorded items')
        client.click('#macro-stop')
        client.screenshot('macros')
        client.click('#macro-save')
        wait_for(lambda: self.folder.mouse_bytes('read', MOUSE, '0x1000', '3')[0] == 0x4d, 10,
                 what='the macro in slot 1')
        stored = self.folder.mouse_bytes('read', MOUSE, '0x1000', '31')
        self.assertEqual(le16(stored[1], stored[2]), 7)
        self.assertEqual(stored[3:6], [1, 0x48, 0])   # H down
        self.assertEqual(stored[7], 2)                 # a delay
        self.assertEqual(stored[11:14], [0, 0x48, 0])  # H up
        wait_for(lambda: 'name="Greeting"' in self.folder.read('view/xml/macros.xml'), 10, what='the macro name saved')
        self.assertTrue(client.wait_js("[...document.querySelectorAll('#macro-list .macro-entry')]"
                                       ".some(e => e.textContent.includes('Greeting'))"))
        # A button can now play it.
        client.click('#nav button[data-screen="buttons"]')
        client.choose('#button-rows tr[data-button="7"] .button-kind', '5')
        client.choose('#button-rows tr[data-button="7"] .button-detail', '0')
        wait_for(lambda: self.folder.mouse_bytes('prop', MOUSE, '19', '32')[28:30] == [5, 0], 10,
                 what='button 8 playing macro 1')
        # Deleted, and taken back: the slot and its name as they were.
        client.click('#nav button[data-screen="macros"]')
        client.click('#macro-list .macro-entry')
        client.click('#macro-delete')
        wait_for(lambda: self.folder.mouse_bytes('read', MOUSE, '0x1000', '3')[0] != 0x4d, 10, what='the slot emptied')
        client.wait_js("[...document.querySelectorAll('.toast')].some(t => t.textContent.includes('Macro deleted'))", 5)
        client.click('.toast .toast-action')
        wait_for(lambda: self.folder.mouse_bytes('read', MOUSE, '0x1000', '31') == stored, 10, what='the macro back')
        wait_for(lambda: 'name="Greeting"' in self.folder.read('view/xml/macros.xml'), 10, what='its name back')

    def test_lasting_changes_wait_for_a_choice_and_can_be_taken_back(self):
        client = self.start()

        def buttons():
            return self.folder.mouse_bytes('prop', MOUSE, '19', '32')

        def row(i, part):
            return '#button-rows tr[data-button="%d"] .%s' % (i, part)
        client.click('#nav button[data-screen="buttons"]')
        before = buttons()
        # A kind picked sends nothing until its function is chosen.
        client.choose(row(3, 'button-kind'), '3')
        client.wait_js("document.querySelector(%r).value === ''" % row(3, 'button-detail'), 5, 'Choose…')
        client.wait_js('Native.pendingCount() === 0')
        self.assertEqual(buttons(), before)
        client.choose(row(3, 'button-detail'), '2')
        wait_for(lambda: buttons()[12:16] == [3, 2, 0, 0], 10, what='button 4 lowering the DPI')
        # The only left click taken away is asked about; Cancel leaves it.
        for answer in ('#confirm-cancel', '#confirm-ok'):
            client.choose(row(0, 'button-kind'), '0')
            client.wait_js("document.getElementById('confirm-dialog').open", 5, 'the question')
            if answer == '#confirm-ok':
                client.screenshot('confirm-no-left-click')
            client.click(answer)
            client.wait_js("!document.getElementById('confirm-dialog').open", 5)
            client.wait_js('Native.pendingCount() === 0')
            if answer == '#confirm-cancel':
                self.assertEqual(client.js("document.querySelector(%r).value" % row(0, 'button-kind')), '1')
                self.assertEqual(buttons()[0:4], [1, 1, 0, 0])
        wait_for(lambda: buttons()[0:4] == [0, 0, 0, 0], 10, what='the left button off')
        # Restore defaults, and Undo: the buttons as they were.
        changed = buttons()
        client.click('#buttons-reset')
        wait_for(lambda: buttons()[0:4] == [1, 1, 0, 0] and buttons()[12:16] == [1, 4, 0, 0], 10, what='defaults')
        client.click('.toast .toast-action')
        wait_for(lambda: buttons() == changed, 10, what='the buttons as they were')
        # A mode reset, and Undo: its settings back on the mouse and in its document.
        client.click('#nav button[data-screen="performance"]')
        client.type_into('.dpi-stage[data-index="0"] .dpi-value', '5000')
        wait_for(lambda: self.dpi_stage(0) == 5000, 10, what='the changed stage')
        client.click('#nav button[data-screen="modes"]')
        client.click('.mode-card[data-mode="0"] .reset')
        wait_for(lambda: self.dpi_stage(0) == 800, 10, what='the reset stage')
        client.wait_js("[...document.querySelectorAll('.toast')].some(t => t.textContent.includes('reset'))", 5)
        client.js("[...document.querySelectorAll('.toast')].filter(t => t.textContent.includes('reset'))[0]"
                  ".querySelector('.toast-action').click()")
        wait_for(lambda: self.dpi_stage(0) == 5000, 10, what='the stage as it was')
        wait_for(lambda: 'dpi="5000"' in self.folder.read('view/xml/profile0.xml'), 10, what='the document as it was')

    def test_macro_names_kept_by_hand_do_not_break_the_screens(self):
        # An entry without a name, one with an empty name, one with a slot
        # the mouse does not have and one without a slot: the screens show
        # the named slots and a default label, and the page reports nothing.
        with open(self.folder.file('view/xml/macros.xml'), 'w', encoding='utf-8') as f:
            f.write('<?xml version="1.0"?>\n<macros>\n<macro slot="2"/>\n<macro slot="4" name=" "/>\n'
                    '<macro slot="999" name="Far"/>\n<macro name="Nowhere"/>\n'
                    '<macro slot="0" name="Named"/>\n</macros>\n')
        client = self.start()
        client.click('#nav button[data-screen="macros"]')
        client.wait_js("document.querySelectorAll('#macro-list .macro-entry').length > 0", 10,
                       'the macro list')
        self.assertEqual(client.js("JSON.stringify(App.state.macros.map(m => [m.slot, m.name]))"),
                         '[[0,"Named"],[2,""],[4,""]]')
        self.assertEqual(client.js("App.macros.macroLabel(2)"), 'Macro 3')
        # The buttons screen offers them by the same labels.
        client.click('#nav button[data-screen="buttons"]')
        client.choose('#button-rows tr[data-button="7"] .button-kind', '5')
        wait_for(lambda: client.js("[...document.querySelectorAll("
                                   "'#button-rows tr[data-button=\"7\"] .button-detail option')]"
                                   ".map(o => o.textContent).join('|')")
                 == 'Choose…|Named (1)|Macro 3 (3)|Macro 5 (5)', 10, what='the macro choices')

    def home_files(self):
        """What the user sees in the home folder (the engine may keep
        hidden folders there)."""
        return sorted(n for n in os.listdir(os.path.join(self.folder.root, 'home')) if not n.startswith('.'))

    def write_application(self, share, file_name, text):
        folder = os.path.join(share, 'applications')
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, file_name), 'w', encoding='utf-8') as f:
            f.write(text)

    def test_bound_program_switches_the_mode(self):
        """A mode bound to a program picked from the chooser's list: the
        installed applications (from the XDG data folders' desktop entries)
        and the programs running now."""
        game = self.folder.file('game')
        shutil.copy('/bin/sleep', game)
        tool = self.folder.file('tool')
        shutil.copy('/bin/sleep', tool)
        share = os.path.join(self.folder.root, 'share')
        self.write_application(share, 'game.desktop', '[Desktop Entry]\nType=Application\nName=Space Game\n'
                               'Exec="%s" --fullscreen %%U\nIcon=game\n' % game)
        self.write_application(share, 'hidden.desktop', '[Desktop Entry]\nType=Application\nName=Hidden\n'
                               'Exec=%s\nNoDisplay=true\n' % tool)
        already = subprocess.Popen([tool, '60'])
        try:
            client = self.start(TESK_PROCESS_POLL_MS='300', XDG_DATA_DIRS=share)
            client.click('#nav button[data-screen="modes"]')
            client.click('.mode-card[data-mode="2"] .bind')
            client.wait_js("document.getElementById('program-chooser').open", 10, 'the program chooser')
            entries = "[...document.querySelectorAll('#program-list .program-entry')]"
            client.wait_js("%s.some(e => e.dataset.path === %r)" % (entries, game), 10, 'the game listed')
            listed = client.js("%s.map(e => [e.querySelector('.name').textContent, e.dataset.path,"
                               " e.querySelector('.running').textContent])" % entries)
            self.assertIn(['Space Game', game, ''], listed)
            # A program running now is offered by its file's name, before
            # the others.
            self.assertIn(['tool', tool, 'running'], listed)
            self.assertLess(listed.index(['tool', tool, 'running']), listed.index(['Space Game', game, '']))
            self.assertNotIn('Hidden', [name for name, _, _ in listed])
            # What the user types narrows the list.
            client.click('#program-filter')
            client.command('Input.insertText', text='space ga')
            client.wait_js("%s.length === 1" % entries, 5, 'one program left')
            client.click('#program-list .program-entry')
        finally:
            already.kill()
            already.wait()
        client.wait_js("!document.getElementById('program-chooser').open", 5, 'the chooser closed')
        client.wait_js("document.querySelector('.mode-card[data-mode=\"2\"] .binding').textContent === %r" % game, 15)
        wait_for(lambda: 'bindingProcess="%s"' % game in self.folder.read('view/xml/configuration.xml'), 10,
                 what='the binding saved for the monitor')
        running = subprocess.Popen([game, '60'])
        try:
            client.wait_js("document.querySelector('.mode-card[data-mode=\"2\"]').classList.contains('selected')", 15,
                           'mode 3 while the program runs')
            wait_for(lambda: self.folder.mouse_bytes('prop', MOUSE, '2', '1') == [2], 10, what='the mouse in mode 3')
            client.screenshot('modes')
        finally:
            running.kill()
            running.wait()
        client.wait_js("document.querySelector('.mode-card[data-mode=\"0\"]').classList.contains('selected')", 15,
                       'mode 1 again once the program ended')
        wait_for(lambda: self.folder.mouse_bytes('prop', MOUSE, '2', '1') == [0], 10, what='the mouse back in mode 1')

    def test_program_not_listed_is_chosen_as_a_file(self):
        """The chooser's last resort: the file dialog, titled for a program."""
        game = self.folder.file('game')
        shutil.copy('/bin/sleep', game)
        client = self.start(XDG_DATA_DIRS=os.path.join(self.folder.root, 'no-share'))
        client.click('#nav button[data-screen="modes"]')
        choose_program_file(client, 1, game)
        client.wait_js("document.querySelector('.mode-card[data-mode=\"1\"] .binding').textContent === %r" % game, 15)
        wait_for(lambda: 'bindingProcess="%s"' % game in self.folder.read('view/xml/configuration.xml'), 10,
                 what='the binding saved')

    def test_profile_exported_changed_and_imported_back(self):
        # The export dialog starts in the home folder and adds ".pfd" to a
        # name typed without it: the file written is the one the user
        # approved, not a name the page made up afterwards.
        exported = os.path.join(self.folder.root, 'home', 'mode1.pfd')
        client = self.start()
        client.click('#nav button[data-screen="modes"]')
        client.click('.mode-card[data-mode="0"] .export')
        type_into_file_dialog(client, 'mode1', (EXPORT_DIALOG,))
        wait_for(lambda: os.path.exists(exported) and os.path.getsize(exported) > 8, 10, what='the exported file')
        with open(exported, 'rb') as f:
            self.assertEqual(f.read(4), b'\x0a\x0b\x0c\x0d')
        self.assertEqual(self.home_files(), ['mode1.pfd'])
        client.wait_js("[...document.querySelectorAll('#toasts .toast')].some(t => t.textContent === 'Mode exported')",
                       10, 'the export said done')

        client.click('#nav button[data-screen="performance"]')
        client.type_into('.dpi-stage[data-index="0"] .dpi-value', '5000')
        wait_for(lambda: self.dpi_stage(0) == 5000, 10, what='the changed stage')

        client.click('#nav button[data-screen="modes"]')
        client.click('.mode-card[data-mode="0"] .import')
        type_into_file_dialog(client, exported, (IMPORT_DIALOG,))
        wait_for(lambda: self.dpi_stage(0) == 800, 10, what='the imported stage on the mouse')
        client.click('#nav button[data-screen="performance"]')
        client.wait_js("document.querySelector('.dpi-stage[data-index=\"0\"] .dpi-value').value === '800'", 10)
        wait_for(lambda: 'dpi="5000"' not in self.folder.read('view/xml/profile0.xml'), 10, what='the document imported')

    def test_cancelled_dialogs_leave_no_busy_mark(self):
        """A file dialog waits for the user, not for the program: no busy
        mark while it is open, and once it is cancelled the page has its
        answer (nothing pending), no busy mark and no error."""
        client = self.start()
        client.click('#nav button[data-screen="modes"]')
        busy = "!document.getElementById('busy').hidden"
        for button, title in (('.export', EXPORT_DIALOG), ('.import', IMPORT_DIALOG)):
            with self.subTest(dialog=title):
                client.click('.mode-card[data-mode="0"] %s' % button)
                focus_file_dialog(client, (title,))
                time.sleep(0.5)  # past the busy mark's delay
                self.assertFalse(client.js(busy), 'a busy mark while the dialog is open')
                cancel_file_dialog(client, (title,))
                client.wait_js("Native.pendingCount() === 0", 10, 'the cancelled dialog answered')
                time.sleep(0.3)
                self.assertFalse(client.js(busy), 'a busy mark after the dialog was cancelled')
                self.assertEqual(client.js("document.querySelectorAll('#toasts .toast.error').length"), 0)
        self.assertEqual(self.home_files(), [])

    def test_technical_words_wait_behind_details(self):
        """What only a bug report needs (the system's names for the mouse, its
        raw reports, a failed command's own message) is behind Details; what
        the user reads first is in words."""
        client = self.start()
        card = '.device-card'
        visible = client.js("document.querySelector(%r).innerText" % card)
        self.assertNotIn(MOUSE, visible)
        self.assertNotIn('/dev/', visible)
        client.click(card + ' .card-details summary')
        self.assertIn(MOUSE, client.js("document.querySelector(%r).innerText" % card))
        self.assertFalse(client.js("document.querySelector('#device-live .raw').open"))
        # A command that fails: said in words, its own message behind Details.
        client.js("Native.call('openUrl', {url: 'file:///etc/passwd'}).catch(function () {}); true")
        client.wait_js("document.querySelectorAll('.toast.error').length > 0", 10, 'the failure said')
        toast = client.js("document.querySelector('.toast.error > span').textContent")
        self.assertEqual(toast, 'Something went wrong, and tesk could not finish that.')
        self.assertNotIn('openUrl', client.js("document.querySelector('.toast.error').innerText"))
        client.click('.toast.error .toast-action')
        self.assertIn('openUrl refused', client.js("document.querySelector('.toast.error').innerText"))
        client.console_errors.clear()  # the refused command is reported in the page's console
        # A macro a button plays says how often in words, not "1 times".
        client.click('#nav button[data-screen="buttons"]')
        client.choose('#button-rows tr[data-button="7"] .button-kind', '5')
        self.assertIn('Times played', client.js("document.querySelector('#button-rows tr[data-button=\"7\"]')"
                                                ".innerText"))

    def test_hot_plug_and_settings(self):
        client = self.start()
        second = 'HX\\VID_F0D1&PID_0001&MI_01\\7'
        self.assertTrue(self.folder.hxctl('plug', second, 'HX-M1').startswith('ok'))
        client.wait_js("document.querySelectorAll('.device-card').length === 2", 10, 'two mice listed')
        self.folder.hxctl('unplug', second)
        self.folder.hxctl('unplug', MOUSE)
        client.wait_js("!document.getElementById('no-device').hidden", 10, 'the no-mouse state')
        client.screenshot('no-mouse')
        self.folder.hxctl('plug', MOUSE)
        client.wait_js("document.querySelectorAll('.device-card').length === 1 && "
                       "document.getElementById('no-device').hidden", 10, 'the mouse back')

        # Six plugs and unplugs in a row: each reaches the page once.
        client.js("window.teskPlugEvents = []; Native.on('devicesChanged', "
                  "function (code) { window.teskPlugEvents.push(code); })")
        for i in range(6):
            self.assertTrue(self.folder.hxctl('unplug' if i % 2 else 'plug', second).startswith('ok'))
        client.wait_js("window.teskPlugEvents.length >= 6", 10, 'six device events')
        time.sleep(0.3)
        self.assertEqual(client.js("JSON.stringify(window.teskPlugEvents)"), '[1,2,1,2,1,2]')

        client.click('#nav button[data-screen="settings"]')
        client.choose('#set-language', 'zh')
        client.wait_js("document.querySelector('#nav button[data-screen=\"settings\"]').textContent === '设置'", 10)
        wait_for(lambda: 'language="zh"' in self.folder.read('Resources/profiles/conf.xml'), 10, what='conf.xml')
        client.choose('#set-close', 'closeapp')
        wait_for(lambda: 'closeFunc="closeapp"' in self.folder.read('Resources/profiles/conf.xml'), 10)
        self.assertEqual(client.js("document.getElementById('set-version').textContent"), '1.0.0')
        client.screenshot('settings')

        client.click('#nav button[data-screen="system"]')
        client.choose('#wheel-lines', '7')
        wait_for(lambda: 'lines="7"' in self.folder.read('view/xml/configuration.xml'), 10, what='wheel lines kept')
        client.screenshot('system')

        # Close quits now, as just configured; the page may go before the click is acknowledged.
        try:
            client.click('#btn-close')
        except (websocket.WebSocketException, ConnectionError):
            pass
        client.process.wait(15)
        self.assertEqual(client.process.returncode, 0)


    def test_system_screen_reads_and_writes_the_desktop(self):
        """Each desktop's own store, with private state: GSettings' keyfile
        store, KDE's files, and xfconfd on a private session bus. The system
        screen shows what the desktop holds, its changes land there (wheel
        lines where the desktop has them, and a note where it has not), a
        profile edit leaves the desktop's double-click time alone, and a
        change made with the desktop's own tool shows when the screen opens
        again. The GNOME run is a Wayland session: the settings and macro
        screens say what that means for hot keys and recording."""
        desktops = [
            # desktop, session type, has wheel lines,
            # (tool reading a key), (tool writing a key), keys: speed, lines, double-click
            ('GNOME', 'wayland', False,
             lambda key: ['gsettings', 'get', 'org.gnome.desktop.peripherals.mouse', key],
             lambda key, value: ['gsettings', 'set', 'org.gnome.desktop.peripherals.mouse', key, value],
             ('speed', None, 'double-click')),
            ('KDE', 'x11', True,
             lambda key: ['kreadconfig5', '--file', key[0], '--group', key[1], '--key', key[2]],
             lambda key, value: ['kwriteconfig5', '--file', key[0], '--group', key[1], '--key', key[2], value],
             (('kcminputrc', 'Mouse', 'XLbInptPointerAcceleration'), ('kdeglobals', 'KDE', 'WheelScrollLines'),
              ('kdeglobals', 'KDE', 'DoubleClickInterval'))),
            ('XFCE', 'x11', False,
             lambda key: ['xfconf-query', '-c', key[0], '-p', key[1]],
             lambda key, value: ['xfconf-query', '-c', key[0], '-p', key[1], '-n', '-t', 'int', '-s', value],
             (('pointers', '/Xvfb_mouse/Acceleration'), None, ('xsettings', '/Net/DoubleClickTime'))),
        ]
        for desktop, session, has_lines, read_cmd, write_cmd, keys in desktops:
            with self.subTest(desktop=desktop):
                self.check_desktop_store(desktop, session, has_lines, read_cmd, write_cmd, keys)

    def check_desktop_store(self, desktop, session, has_lines, read_cmd, write_cmd, keys):
        home = os.path.join(self.folder.path, 'home-' + desktop)
        env = {'XDG_CURRENT_DESKTOP': desktop, 'XDG_SESSION_TYPE': session, 'HOME': home,
               'GSETTINGS_BACKEND': 'keyfile', 'XDG_CONFIG_HOME': os.path.join(home, '.config')}
        os.makedirs(env['XDG_CONFIG_HOME'])
        bus = subprocess.Popen(['dbus-daemon', '--session', '--nofork', '--print-address=1'],
                               env=dict(os.environ, **env), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               text=True)
        try:
            env['DBUS_SESSION_BUS_ADDRESS'] = bus.stdout.readline().strip()
            bus.stdout.close()
            tool_env = dict(os.environ, **env)

            def read(key):
                return subprocess.run(read_cmd(key), env=tool_env, check=True, capture_output=True,
                                      text=True).stdout.strip()

            def write(key, value):
                subprocess.run(write_cmd(key, value), env=tool_env, check=True, capture_output=True)

            speed_key, lines_key, double_click_key = keys
            write(double_click_key, '550')
            client = self.start(**env)
            client.click('#nav button[data-screen="system"]')
            client.wait_js("document.getElementById('double-click').value === '6'", 10, 'the desktop time')
            self.assertIn(desktop, client.js("document.getElementById('system-store').textContent").upper())
            self.assertEqual(client.js("[document.getElementById('wheel-lines').hidden,"
                                       " document.getElementById('wheel-lines-none').hidden]"),
                             [not has_lines, has_lines])

            client.choose('#double-click', '3')
            wait_for(lambda: read(double_click_key) == '760', 10, what='760 ms in the desktop')
            client.choose('#pointer-speed', '15')
            # 15 is 0.5 of the desktops' -1..1; Xfce keeps it as 7.5 of 0..10.
            wait_for(lambda: float(read(speed_key)) in (0.5, 7.5), 10, what='the speed in the desktop')
            if has_lines:
                client.choose('#wheel-lines', '7')
                wait_for(lambda: read(lines_key) == '7', 10, what='the wheel lines in the desktop')
            # A profile edit sets only this program's double-click time.
            client.js("Profiles.modify(Profiles.CONFIGURATION, '/conf/system', {speed: '15'}).then(Profiles.save)")
            wait_for(lambda: 'speed="15"' in self.folder.read('view/xml/configuration.xml'), 10, what='the edit')
            self.assertEqual(read(double_click_key), '760')

            # A change made with the desktop's own tool shows when the screen opens.
            write(double_click_key, '480')
            if has_lines:
                write(lines_key, '4')
            client.click('#nav button[data-screen="settings"]')
            reach = client.js("document.getElementById('hotkeys-reach').hidden")
            self.assertEqual(reach, session != 'wayland')
            client.click('#nav button[data-screen="macros"]')
            self.assertEqual(client.js("document.getElementById('recording-reach').hidden"), session != 'wayland')
            client.click('#nav button[data-screen="system"]')
            client.wait_js("document.getElementById('double-click').value === '7'", 10, 'the time set outside')
            if has_lines:
                self.assertEqual(client.js("document.getElementById('wheel-lines').value"), '4')
            self.assertEqual(self.reach_notes(client), [None, None, None], 'the desktop keeps them all')
            client.screenshot('system-' + desktop.lower())
            errors = list(client.console_errors)
            client.stop()
            self.clients.remove(client)
            self.assertEqual(errors, [], 'errors in the page console')
        finally:
            stop_session_bus(bus, env)

    @staticmethod
    def reach_notes(client):
        """The notes beside pointer speed, wheel lines and double-click
        time: their texts, None where hidden."""
        return client.js("['pointer-speed-reach', 'wheel-lines-reach', 'double-click-reach'].map(function (id) {"
                         " var e = document.getElementById(id); return e.hidden ? null : e.textContent; })")

    def test_system_screen_without_a_desktop_store(self):
        """A session whose desktop keeps no mouse settings tesk can change,
        on an X server of its own fresh from its start: X's own acceleration
        reads as the middle speed, a speed set is the server's acceleration,
        the screen says the changes are not kept and that wheel lines and
        double-click time reach tesk's own windows only, and neither a
        change on the screen nor a DPI move (both edit a profile document)
        moves the double-click time the user chose."""
        server, display = private_x_server()
        try:
            self.assertEqual(pointer_control(display), [2, 1, 4])
            client = self.start(DISPLAY=display, XDG_CURRENT_DESKTOP='', XDG_SESSION_TYPE='x11')
            client.click('#nav button[data-screen="system"]')
            client.wait_js("document.getElementById('system-store').textContent !== ''", 10, 'the store said')
            self.assertEqual(client.js("document.getElementById('pointer-speed').value"), '10')
            store = client.js("document.getElementById('system-store').textContent")
            self.assertIn('keeps no mouse settings', store)
            self.assertIn('after you log out', store)
            only_tesk = "Only tesk's own windows follow this, until you quit tesk."
            self.assertEqual(self.reach_notes(client),
                             ['Every program follows this until you log out.', only_tesk, only_tesk])
            self.assertFalse(client.js("document.getElementById('wheel-lines').hidden"))

            client.choose('#pointer-speed', '15')
            wait_for(lambda: pointer_control(display) == [5, 2, 4], 10, what='the speed on the X server')
            client.choose('#wheel-lines', '7')
            client.choose('#double-click', '3')
            client.wait_js("document.getElementById('double-click-value').textContent.indexOf('760') === 0", 10,
                           '760 ms shown')
            client.click('#nav button[data-screen="performance"]')
            client.type_into('.dpi-stage[data-index="2"] .dpi-value', '2400')
            wait_for(lambda: self.dpi_stage(2) == 2400, 10, what='stage 3 at 2400 DPI on the mouse')
            client.click('#nav button[data-screen="system"]')
            # What the screen shows once it has read the settings again.
            shown = client.js("App.system.loadSystem().then(function () { return ['pointer-speed', 'wheel-lines',"
                              " 'double-click'].map(function (id) { return document.getElementById(id).value; }); })")
            self.assertEqual(shown, ['15', '7', '3'])
            client.screenshot('system-no-store')
        finally:
            for client in self.clients:
                client.stop()
            server.terminate()
            server.wait(10)


if __name__ == '__main__':
    unittest.main()
