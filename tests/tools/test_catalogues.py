"""The catalogues' tool as translators and the build meet it: the template
is what the code holds, a translation that loses what is filled in at run
time is refused, and what is untranslated or fuzzy shows the English."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
TOOL = os.path.join(ROOT, 'tools', 'catalogues.py')
sys.path.insert(0, os.path.join(ROOT, 'tools'))
import catalogues  # noqa: E402


def run(*args):
    return subprocess.run([sys.executable, TOOL, *args], capture_output=True, text=True)


class CataloguesTest(unittest.TestCase):
    def setUp(self):
        # A copy of what the tool reads: the page's table, the native
        # sources and the catalogues.
        self.root = tempfile.mkdtemp(prefix='tesk-po-')
        for part in ('po', 'view/js', 'resources/linux') + catalogues.NATIVE_FOLDERS:
            shutil.copytree(os.path.join(ROOT, part), os.path.join(self.root, part), dirs_exist_ok=True)

    def tearDown(self):
        shutil.rmtree(self.root)

    def write_zh(self, key, english, text, flags=''):
        with open(os.path.join(self.root, 'po', 'zh.po'), 'a', encoding='utf-8') as f:
            f.write('\n%smsgctxt "%s"\nmsgid "%s"\nmsgstr "%s"\n' % (flags, key, english, text))

    def compiled(self):
        out = os.path.join(self.root, 'out')
        result = run('compile', self.root, os.path.join(out, 'catalogues.js'), out)
        return result, out

    def test_the_template_is_the_code_and_the_catalogues_follow_it(self):
        self.assertEqual(run('check', ROOT).returncode, 0, run('check', ROOT).stderr)
        # A new text in the code: the template is stale until extracted.
        path = os.path.join(self.root, 'shell', 'system_tray.cpp')
        with open(path, encoding='utf-8') as f:
            source = f.read()
        with open(path, 'w', encoding='utf-8') as f:
            f.write(source.replace('uiText("trayOpen", "Open")', 'uiText("trayOpen", "Show tesk")'))
        result = run('check', self.root)
        self.assertEqual(result.returncode, 1)
        self.assertIn('tesk.pot is not what the code holds', result.stderr)
        self.assertIn('trayOpen translates an old English text', result.stderr)
        # The old translation is not shown for the new text.
        run('extract', self.root)
        result, out = self.compiled()
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(out, 'zh.json'), encoding='utf-8') as f:
            self.assertNotIn('"trayOpen"', f.read())

    def test_a_translation_keeps_its_placeholders(self):
        # zh.po holds activeStageIs already: a second entry for the same key
        # is refused by msgfmt, so the entry is rewritten in place.
        path = os.path.join(self.root, 'po', 'zh.po')
        with open(path, encoding='utf-8') as f:
            text = f.read()
        entry = re.search(r'msgctxt "activeStageIs"\nmsgid "[^"]*"\nmsgstr "([^"]*)"', text)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text.replace(entry.group(0), entry.group(0).replace(entry.group(1),
                                                                         entry.group(1).replace('%1', ''))))
        result, _ = self.compiled()
        self.assertNotEqual(result.returncode, 0)
        self.assertIn('activeStageIs must keep %1', result.stderr)

    def test_untranslated_and_fuzzy_entries_show_the_english(self):
        path = os.path.join(self.root, 'po', 'zh.po')
        with open(path, encoding='utf-8') as f:
            text = f.read()
        text = text.replace('msgctxt "trayOpen"', '#, fuzzy\nmsgctxt "trayOpen"')
        text = text.replace('msgstr "关闭"', 'msgstr ""', 1)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
        result, out = self.compiled()
        self.assertEqual(result.returncode, 0, result.stderr)
        table = catalogues.json.load(open(os.path.join(out, 'zh.json'), encoding='utf-8'))
        self.assertNotIn('trayOpen', table)  # fuzzy
        self.assertNotIn('close', table)  # untranslated
        self.assertEqual(table['navDevice'], '设备')
        # The pseudo-locale marks every text and keeps what is filled in.
        pseudo = catalogues.json.load(open(os.path.join(out, 'qps_ploc.json'), encoding='utf-8'))
        self.assertTrue(pseudo['activeStageIs'].startswith('⟦') and '%1' in pseudo['activeStageIs'])
        self.assertEqual(set(pseudo), {k for k, _, _ in catalogues.code_texts(self.root)})

    def test_every_language_the_settings_offer_is_translated(self):
        """A language is offered once its catalogue (with the ones it reads
        beneath it) has 95 % of the texts: the rest would show in English."""
        with open(os.path.join(ROOT, 'view', 'index.html'), encoding='utf-8') as f:
            page = f.read()
        select = re.search(r'<select id="set-language">(.*?)</select>', page, re.S).group(1)
        offered = [code.replace('-', '_') for code in re.findall(r'<option value="([^"]+)"', select)]
        tables = catalogues.complete_tables(ROOT)
        total = len(catalogues.code_texts(ROOT))
        short = {}
        for name in offered:
            if name == 'en':
                continue
            share = len(tables.get(name, {})) / total
            if share < 0.95:
                short[name] = '%.0f %%' % (100 * share)
        self.assertEqual(short, {}, 'offered below 95 %')
        # And a finished catalogue is offered.
        finished = {name for name, table in tables.items() if len(table) / total >= 0.95}
        self.assertEqual(finished - set(offered), set(), 'finished but not offered')


if __name__ == '__main__':
    unittest.main()
