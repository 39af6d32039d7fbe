"""The page in other languages: the desktop's language where the
configuration names none, numbers as the desktop's locale writes them, and
the pseudo-locale, in which every text of the catalogues is lengthened and
marked, so that a text shown without the mark comes from outside them and a
control too small for a longer text shows it overflowing. Screenshots of
every screen in the pseudo-locale land in e2e-screenshots/pseudo-*.png."""
import json
import re
import unittest

from client_driver import Client, ProgramFolder, wait_for
from test_page_access import SCREENS, show_every_control, show_screen

CONF = 'Resources/profiles/conf.xml'

# Every text the user reads on what is shown now: text nodes, and the
# names, hints and placeholders of controls, with where each is.
SHOWN_TEXTS = r"""(function () {
  function shown(el) {
    for (var e = el; e && e !== document.body; e = e.parentElement)
      if (e.hidden || getComputedStyle(e).display === 'none' || e.classList.contains('screen') && !e.classList.contains('active')) return false;
    return true;
  }
  function where(el) {
    return el.tagName.toLowerCase() + (el.id ? '#' + el.id : '') + (el.className && el.className.baseVal === undefined && el.className ? '.' + String(el.className).split(' ')[0] : '');
  }
  var texts = [];
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (var n = walker.nextNode(); n; n = walker.nextNode()) {
    var text = n.nodeValue.trim();
    // Marked as not for translation: what the mouse or the user named.
    if (n.parentElement.closest('[translate="no"], .visually-hidden:empty')) continue;
    if (text && n.parentElement.tagName !== 'SCRIPT' && shown(n.parentElement)) texts.push([where(n.parentElement), text]);
  }
  document.querySelectorAll('[title], [placeholder], [aria-label]').forEach(function (el) {
    if (!shown(el)) return;
    ['title', 'placeholder', 'aria-label'].forEach(function (a) {
      var v = el.getAttribute(a);
      if (v && v.trim()) texts.push([where(el) + '@' + a, v.trim()]);
    });
  });
  return texts;
})()"""

# Controls and labels whose text does not fit: wider or taller than the box
# that clips it, or running past the window's edge.
OVERFLOWING = r"""(function () {
  var found = [];
  document.querySelectorAll('.screen.active *, #titlebar *, #nav *').forEach(function (el) {
    if (el.closest('.visually-hidden')) return;  // clipped on purpose, read by a screen reader
    var r = el.getBoundingClientRect();
    if (!r.width || !r.height) return;
    var s = getComputedStyle(el);
    var clips = s.overflowX !== 'visible' || s.whiteSpace === 'nowrap' || /^(BUTTON|SELECT|INPUT)$/.test(el.tagName);
    var past = r.right > window.innerWidth + 1;
    if (past || (clips && s.overflowX !== 'auto' && s.overflowX !== 'scroll' &&
                 el.scrollWidth > el.clientWidth + 1 && el.clientWidth > 0))
      found.push(el.tagName.toLowerCase() + (el.id ? '#' + el.id : '') + ' ' + (el.textContent || el.value || '').trim().slice(0, 30));
  });
  return found;
})()"""

# Shown texts that are data, not the program's words: numbers and marks,
# values with their units. (What the mouse or the user named is marked
# translate="no" in the page.)
DATA = [
    re.compile(r'^[\d\s.,:%()#+\-–−/×x↓↑•●◆✕□✓🖱]*$'),
    re.compile(r'^[\d.,]+ ?(Hz|mm)$'),
]


def is_data(text):
    return any(p.match(text) for p in DATA)


class PageLanguagesTest(unittest.TestCase):
    def setUp(self):
        self.folder = ProgramFolder()
        self.clients = []

    def tearDown(self):
        for client in self.clients:
            errors = list(client.console_errors)
            client.stop()
            self.assertEqual(errors, [], 'errors in the page console')
        self.folder.remove()

    def start(self, language, **env):
        path = self.folder.file(CONF)
        with open(path, encoding='utf-8') as f:
            text = f.read()
        with open(path, 'w', encoding='utf-8') as f:
            f.write(re.sub(r'language="[^"]*"', 'language="%s"' % language, text))
        client = Client(self.folder, env)
        self.clients.append(client)
        return client

    def test_every_text_comes_from_the_catalogues_and_fits(self):
        client = self.start('qps-ploc')
        show_every_control(client)
        for screen in SCREENS:
            with self.subTest(screen=screen):
                show_screen(client, screen)
                client.screenshot('pseudo-' + screen)
                outside = [(w, t) for w, t in client.js(SHOWN_TEXTS) if '⟦' not in t and not is_data(t)]
                self.assertEqual(outside, [], 'texts outside the catalogues')
                self.assertEqual(client.js(OVERFLOWING), [], 'texts that do not fit')

    def test_desktop_language_and_numbers(self):
        # No language configured: the desktop's, here Taiwanese Chinese,
        # which has a catalogue of its own over the base language's.
        client = self.start('', LANG='zh_TW.UTF-8')
        self.assertEqual(client.js("document.documentElement.lang"), 'zh-TW')
        self.assertEqual(client.js("document.querySelector('#nav button[data-screen=\"device\"]').textContent"), '裝置')
        self.assertEqual(client.js("document.querySelector('#set-language').value"), '')
        # The settings screen overrides it, and gives it back.
        nav = "document.querySelector('#nav button[data-screen=\"device\"]').textContent"
        show_screen(client, 'settings')
        client.choose('#set-language', 'en')
        client.wait_js(nav + " === 'Device'", 10)
        wait_for(lambda: 'language="en"' in self.folder.read(CONF), 10, what='English kept')
        client.choose('#set-language', '')
        client.wait_js(nav + " === '裝置'", 10)
        wait_for(lambda: 'language=""' in self.folder.read(CONF), 10, what='the desktop\'s language kept')
        client.stop()
        self.clients.remove(client)

        # English chosen on a German desktop: English words, German numbers.
        client = self.start('en', LANG='de_DE.UTF-8')
        show_screen(client, 'performance')
        self.assertEqual(client.js("document.querySelector('#nav button[data-screen=\"device\"]').textContent"),
                         'Device')
        self.assertIn('26.000', client.js("document.getElementById('dpi-range').textContent"))
        self.assertEqual(client.js("document.querySelector('#report-rate option[value=\"1000\"]').textContent"),
                         '1.000 Hz')


if __name__ == '__main__':
    unittest.main()
