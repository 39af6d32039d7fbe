"""The window and its layout on the screens people have: it opens inside a
1280x720 screen and a 1366x768 one at 125 % (Qt's scale factor), with every
screen of the page laid out inside it and nothing cut off on the right; its
edges resize it, under a real window manager (openbox, which takes the
resize over) and without one (the page does it), and the size is kept for
the next start; rows and columns stay where they are when a value in them
changes; the scroll bars are the page's dark ones. Each case runs on an X
server of its own."""
import base64
import os
import re
import struct
import subprocess
import time
import unittest
import zlib

from client_driver import Client, ProgramFolder, wait_for

SCREENS = ('device', 'performance', 'buttons', 'macros', 'modes', 'system', 'settings')


def x_server(width, height):
    """A fresh X server of the test's own: (process, display)."""
    read, write = os.pipe()
    server = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0', '%dx%dx24' % (width, height),
                               '-nolisten', 'tcp', '-noreset'], pass_fds=(write,), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        return server, ':' + f.readline().strip()


def png_pixels(data):
    """(width, height, rows of RGB tuples) of a PNG of 8-bit RGB or RGBA,
    as the engine's screenshots are."""
    assert data[:8] == b'\x89PNG\r\n\x1a\n'
    pos, idat, width = 8, b'', 0
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
            assert depth == 8 and colour in (2, 6)
            size = 3 if colour == 2 else 4
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * size
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - size] if i >= size else 0
            up, corner = previous[i], previous[i - size] if i >= size else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x * size:x * size + 3]) for x in range(width)])
        previous = line
    return width, height, rows


class PageLayoutTest(unittest.TestCase):
    def setUp(self):
        self.folder = ProgramFolder()
        self.processes = []
        self.clients = []

    def tearDown(self):
        for client in self.clients:
            errors = list(client.console_errors)
            client.stop()
            self.assertEqual(errors, [], 'errors in the page console')
        for process in reversed(self.processes):
            process.terminate()
            process.wait(10)
        self.folder.remove()

    def start(self, width=1280, height=720, scale=None, manager=False):
        server, display = x_server(width, height)
        self.processes.append(server)
        self.display = display
        if manager:
            self.processes.append(subprocess.Popen(['openbox'], env=dict(os.environ, DISPLAY=display),
                                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            wait_for(lambda: '_NET_ACTIVE_WINDOW' in self.x('xprop', '-root', '_NET_SUPPORTED'), 20, 0.2,
                     'openbox to manage the screen')
        env = {'DISPLAY': display}
        if scale:
            env['QT_SCALE_FACTOR'] = scale
        client = Client(self.folder, env)
        self.clients.append(client)
        return client

    def stop(self, client):
        client.stop()
        self.clients.remove(client)

    def x(self, *args):
        return subprocess.run(args, env=dict(os.environ, DISPLAY=self.display), capture_output=True, text=True,
                              timeout=20).stdout

    def window(self, client):
        ids = wait_for(lambda: self.x('xdotool', 'search', '--onlyvisible', '--pid', str(client.process.pid),
                                      '--name', '^tesk$').split(), 20, 0.2, 'the window')
        return ids[0]

    def geometry(self, client):
        """The window's frame on the screen: (x, y, width, height)."""
        info = self.x('xwininfo', '-id', self.window(client))
        number = lambda name: int(re.search(name + r':\s+(-?\d+)', info).group(1))
        return (number('Absolute upper-left X'), number('Absolute upper-left Y'), number('Width'),
                number('Height'))

    def test_fits_small_screens_with_every_screen_inside(self):
        for width, height, scale in ((1280, 720, None), (1366, 768, '1.25')):
            with self.subTest(screen='%dx%d' % (width, height), scale=scale):
                client = self.start(width, height, scale)
                x, y, w, h = self.geometry(client)
                self.assertTrue(x >= 0 and y >= 0 and x + w <= width and y + h <= height,
                                'the window %r inside the %dx%d screen' % ((x, y, w, h), width, height))
                for screen in SCREENS:
                    client.click('#nav button[data-screen="%s"]' % screen)
                    client.wait_js("document.getElementById('screen-%s').classList.contains('active')" % screen, 5)
                    cut = client.js("""(function () {
                      var box = document.getElementById('screens');
                      var right = box.getBoundingClientRect().left + box.clientWidth + 1;
                      return [...document.querySelectorAll('#screen-%s *')]
                        .filter(e => e.getClientRects().length && e.getBoundingClientRect().right > right)
                        .map(e => e.tagName + '.' + e.className).slice(0, 5);
                    })()""" % screen)
                    self.assertEqual(cut, [], '%s: nothing beyond the right edge' % screen)
                    self.assertFalse(client.js("document.getElementById('screens').scrollWidth > "
                                               "document.getElementById('screens').clientWidth"), screen)
                # Every screen is in reach: the navigation fits the window.
                self.assertTrue(client.js("[...document.querySelectorAll('#nav button')].every(b => b.hidden || "
                                          "b.getBoundingClientRect().bottom <= window.innerHeight)"))
                self.stop(client)

    def test_edges_resize_the_window_and_the_size_is_kept(self):
        for manager in (True, False):
            with self.subTest(window_manager=manager):
                # Each from the size the program ships with.
                self.folder.remove()
                self.folder = ProgramFolder()
                self.drag_edges(manager)

    def press(self, x, y):
        """The button pressed at (x, y), held a moment as a person's is before
        the pointer moves."""
        self.x('xdotool', 'mousemove', str(x), str(y))
        time.sleep(0.3)
        self.x('xdotool', 'mousedown', '1')
        time.sleep(0.3)

    def drag_edges(self, manager):
        client = self.start(1280, 720, manager=manager)
        try:
            x, y, w, h = self.geometry(client)
            # The right edge, then the bottom-left corner, as a user drags them.
            self.press(x + w - 2, y + h // 2)
            self.x('xdotool', 'mousemove_relative', '--', '-60', '0')
            self.x('xdotool', 'mousemove_relative', '--', '-40', '0', 'mouseup', '1')
            wait_for(lambda: abs(self.geometry(client)[2] - (w - 100)) <= 4, 10, 0.2, 'the window narrower')
            x, y, w, h = self.geometry(client)
            self.press(x + 2, y + h - 2)
            self.x('xdotool', 'mousemove_relative', '--', '30', '-20')
            self.x('xdotool', 'mousemove_relative', '--', '20', '-20', 'mouseup', '1')
            wait_for(lambda: abs(self.geometry(client)[2] - (w - 50)) <= 4
                     and abs(self.geometry(client)[3] - (h - 40)) <= 4, 10, 0.2, 'the corner moved')
            x2, y2, w2, h2 = self.geometry(client)
            self.assertLessEqual(abs((x2 + w2) - (x + w)), 4, 'the right edge stayed')
            # Never below the page's smallest layout.
            self.press(x2 + w2 - 2, y2 + h2 // 2)
            self.x('xdotool', 'mousemove_relative', '--', '-300', '0')
            self.x('xdotool', 'mousemove_relative', '--', '-300', '0')
            time.sleep(0.2)
            self.x('xdotool', 'mouseup', '1')
            wait_for(lambda: self.geometry(client)[2] == 880, 10, 0.2, 'the narrowest window')
            kept = wait_for(lambda: re.search(r'clientSize="(880,\d+)"',
                                              self.folder.read('Resources/profiles/conf.xml')), 10, 0.2,
                            'the size kept')
        finally:
            self.stop(client)
        client = self.start(1280, 720)
        self.assertEqual('%d,%d' % self.geometry(client)[2:], kept.group(1), 'the size at the next start')
        self.stop(client)

    def test_rows_and_columns_stay_put(self):
        client = self.start(1280, 720)

        def boxes(selector):
            return client.js("[...document.querySelectorAll(%r)].map(e => { var r = e.getBoundingClientRect(); "
                             "return [Math.round(r.left), Math.round(r.top), Math.round(r.width)]; })" % selector)
        client.click('#nav button[data-screen="performance"]')
        rows = '.dpi-stage:not([hidden]), .dpi-stage:not([hidden]) .dpi-slider, .dpi-stage:not([hidden]) .dpi-value'
        before = boxes(rows)
        client.click('.dpi-stage[data-index="2"] .use-stage')
        client.wait_js("document.querySelector('.dpi-stage[data-index=\"2\"]').classList.contains('active')", 5)
        client.type_into('.dpi-stage[data-index="1"] .dpi-value', '12000')
        client.wait_js('Native.pendingCount() === 0', 10)
        self.assertEqual(boxes(rows), before, 'the DPI rows where they were')

        client.click('#nav button[data-screen="buttons"]')
        cells = '#button-rows td, .button-table th'
        before = boxes(cells)
        for kind, detail in (('2', None), ('5', '0'), ('3', '1'), ('6', None)):
            client.choose('#button-rows tr[data-button="4"] .button-kind', kind)
            if detail:
                client.choose('#button-rows tr[data-button="4"] .button-detail', detail)
            client.wait_js('Native.pendingCount() === 0', 10)
            self.assertEqual([b[0::2] for b in boxes(cells)], [b[0::2] for b in before],
                             'the columns where they were (kind %s)' % kind)

    def test_scroll_bars_are_dark(self):
        client = self.start(1280, 720)
        client.click('#nav button[data-screen="settings"]')
        # A short window makes the screen scroll.
        client.js("document.getElementById('screens').style.height = '200px'")
        client.wait_js("document.getElementById('screens').scrollHeight > document.getElementById('screens')"
                       ".clientHeight", 5)
        box = client.js("(function(){var r=document.getElementById('screens').getBoundingClientRect();"
                        "return [Math.round(r.right), Math.round(r.top)];})()")
        shot = client.command('Page.captureScreenshot', format='png')['data']
        width, height, rows = png_pixels(base64.b64decode(shot))
        scale = width / client.js('window.innerWidth')
        bar = rows[int((box[1] + 100) * scale)][int((box[0] - 4) * scale)]
        self.assertLess(sum(bar) / 3, 110, 'the scroll bar at the right is dark: %r' % (bar,))


if __name__ == '__main__':
    unittest.main()
