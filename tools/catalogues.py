#!/usr/bin/env python3
"""The translation catalogues: gettext .po files, one per language, in po/.

Every text the user reads has a key and an English source text, written in
the code: the page's in view/js/i18n.js (its `english` table), the native
side's where it is used, as uiText("key", "English"). In a catalogue the key
is the entry's msgctxt and the English text its msgid, so translators see
the English and their tools (Poedit, Lokalize, Weblate, msgmerge) work as
with any gettext project.

    catalogues.py extract ROOT          write po/tesk.pot from the code
    catalogues.py check ROOT            exit 1 when po/tesk.pot is not what
                                        the code holds, or a catalogue has
                                        entries the template has not
    catalogues.py linux ROOT OUT_DIR    write the desktop entry and the
                                        AppStream metainfo with every
                                        language's texts (resources/linux/
                                        holds their English)
    catalogues.py compile ROOT PAGE_JS NATIVE_DIR
                                        check every po/*.po with msgfmt and
                                        write the compiled catalogues: the
                                        page's as one script, the native
                                        side's as NATIVE_DIR/<language>.json;
                                        with them the pseudo-locale
                                        "qps-ploc", every text lengthened
                                        and marked, which finds texts that
                                        are not in a catalogue

A catalogue named ll_CC.po holds what differs from ll.po (zh_TW.po beside
zh.po); an entry left untranslated, or marked fuzzy, shows the English."""
import json
import os
import re
import subprocess
import sys

POT = 'po/tesk.pot'
PAGE_SOURCE = 'view/js/i18n.js'
NATIVE_FOLDERS = ('base', 'shell', 'device', 'automation', 'update', 'browser', 'commands', 'app')
PSEUDO = 'qps_ploc'
# What a text is filled with at run time; a translation keeps each one.
PLACEHOLDER = re.compile(r'%\d|\{\w+\}')

# ---- reading the code -----------------------------------------------------

JS_ENTRY = re.compile(r"(\w+):\s*('(?:[^'\\\n]|\\.)*'|\"(?:[^\"\\\n]|\\.)*\")")
CPP_CALL = re.compile(r'uiText\(\s*"(\w+)"\s*,\s*((?:"(?:[^"\\\n]|\\.)*"\s*)+)\)')
CPP_LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def unescape(text):
    """The escapes the sources use: \\n, \\t, \\uXXXX, and a quoted character."""
    def one(m):
        c = m.group(1)
        if c == 'n':
            return '\n'
        if c == 't':
            return '\t'
        if c.startswith('u'):
            return chr(int(c[1:], 16))
        return c
    return re.sub(r'\\(u[0-9a-fA-F]{4}|.)', one, text)


def page_texts(root):
    with open(os.path.join(root, PAGE_SOURCE), encoding='utf-8') as f:
        source = f.read()
    block = re.search(r'var english = \{(.*?)\n  \};', source, re.S)
    if not block:
        sys.exit('catalogues: no `var english = {...};` table in ' + PAGE_SOURCE)
    return [(key, unescape(text[1:-1]), PAGE_SOURCE) for key, text in JS_ENTRY.findall(block.group(1))]


def native_texts(root):
    found = []
    for folder in NATIVE_FOLDERS:
        for directory, _, files in sorted(os.walk(os.path.join(root, folder))):
            for name in sorted(files):
                if not name.endswith(('.cpp', '.h')):
                    continue
                path = os.path.join(directory, name)
                with open(path, encoding='utf-8') as f:
                    # Comments may show the call's form; they are not texts.
                    source = re.sub(r'^\s*//[^\n]*', '', f.read(), flags=re.M)
                for key, literals in CPP_CALL.findall(source):
                    text = ''.join(unescape(s) for s in CPP_LITERAL.findall(literals))
                    found.append((key, text, os.path.relpath(path, root)))
    return found


# The desktop entry's and the AppStream metainfo's texts: their keys name
# the field, in the order the file has them.
DESKTOP = 'resources/linux/org.tesk.Tesk.desktop'
METAINFO = 'resources/linux/org.tesk.Tesk.metainfo.xml'
DESKTOP_FIELDS = ('GenericName', 'Comment', 'Keywords')
METAINFO_ELEMENT = re.compile(r'^(\s*)<(summary|p|li|caption)>(.*?)</\2>', re.M | re.S)


def desktop_texts(root):
    with open(os.path.join(root, DESKTOP), encoding='utf-8') as f:
        lines = f.read().splitlines()
    found = []
    for field in DESKTOP_FIELDS:
        for line in lines:
            if line.startswith(field + '='):
                found.append(('desktop' + field, line[len(field) + 1:], DESKTOP))
    return found


def metainfo_elements(text):
    """(key, English, match) of every translatable element, numbered by kind."""
    counts, found = {}, []
    for m in METAINFO_ELEMENT.finditer(text):
        kind = m.group(2)
        counts[kind] = counts.get(kind, 0) + 1
        english = ' '.join(m.group(3).split())
        found.append(('metainfo%s%d' % (kind.capitalize(), counts[kind]), english, m))
    return found


def metainfo_texts(root):
    with open(os.path.join(root, METAINFO), encoding='utf-8') as f:
        return [(key, english, METAINFO) for key, english, _ in metainfo_elements(f.read())]


def code_texts(root):
    """(key, English, file) of every text, the page's first; a key given
    two different texts is an error."""
    seen, entries = {}, []
    for key, text, where in page_texts(root) + native_texts(root) + desktop_texts(root) + metainfo_texts(root):
        if key in seen:
            if seen[key] != text:
                sys.exit('catalogues: the key %s has two texts: %r and %r' % (key, seen[key], text))
            continue
        seen[key] = text
        entries.append((key, text, where))
    return entries

# ---- .po files ------------------------------------------------------------


def po_quote(text):
    escaped = text.replace('\\', '\\\\').replace('"', '\\"').replace('\t', '\\t')
    lines = escaped.split('\n')
    if len(lines) == 1:
        return '"%s"' % escaped
    parts = [line + '\\n' for line in lines[:-1]] + ([lines[-1]] if lines[-1] else [])
    return '""\n' + '\n'.join('"%s"' % p for p in parts)


def po_text(entries, header, translations=None, language=''):
    """A catalogue's text. entries: (key, English, file); translations:
    key -> text."""
    fields = ['Project-Id-Version: tesk', 'PO-Revision-Date: 2026-12-13 00:00+0000',
              'Last-Translator: tesk developers', 'Language-Team: none', 'Language: ' + language,
              'MIME-Version: 1.0', 'Content-Type: text/plain; charset=UTF-8', 'Content-Transfer-Encoding: 8bit']
    out = ['# %s' % line if line else '#' for line in header] + ['msgid ""', 'msgstr ""'] + [
        '"%s\\n"' % f for f in fields] + ['']
    for key, text, where in entries:
        out += ['#: ' + where, 'msgctxt ' + po_quote(key), 'msgid ' + po_quote(text),
                'msgstr ' + po_quote((translations or {}).get(key, '')), '']
    return '\n'.join(out)


def read_po(path):
    """key -> (English, translation, fuzzy) of a catalogue."""
    entries, entry, field, fuzzy = {}, {}, None, False

    def finish():
        nonlocal entry, fuzzy
        if 'msgid' in entry and entry['msgid']:
            key = entry.get('msgctxt', '')
            if not key:
                sys.exit('catalogues: %s: the entry %r has no key (msgctxt)' % (path, entry['msgid']))
            entries[key] = (entry['msgid'], entry.get('msgstr', ''), fuzzy)
        entry, fuzzy = {}, False

    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line:
                continue
            if line.startswith('#'):
                if field:
                    finish()
                    field = None
                if line.startswith('#,') and 'fuzzy' in line:
                    fuzzy = True
                continue
            m = re.match(r'(msgctxt|msgid|msgstr)\s+"(.*)"$', line)
            if m:
                if (m.group(1) == 'msgctxt' and entry) or (m.group(1) == 'msgid' and 'msgid' in entry):
                    finish()
                field = m.group(1)
                entry[field] = unescape(m.group(2))
            elif line.startswith('"') and line.endswith('"') and field:
                entry[field] += unescape(line[1:-1])
            else:
                sys.exit('catalogues: %s:%d: cannot read %r' % (path, number, line))
    finish()
    return entries


def write_file(path, text):
    os.makedirs(os.path.dirname(path) or '.', exist_ok=True)
    with open(path + '.tmp', 'w', encoding='utf-8') as f:
        f.write(text)
    os.replace(path + '.tmp', path)

# ---- the pseudo-locale ----------------------------------------------------


ACCENTED = dict(zip('abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ',
                    'àƀçđéƒĝĥîĵķĺɱñöþǫŕšŧûṽŵẋýžÀƁÇĐÉƑĜĤÎĴĶĹṀÑÖÞǪŔŠŦÛṼŴẊÝŽ'))


def pseudo(text):
    """"Save" -> "⟦Šàṽé·····⟧": letters accented, placeholders kept, longer by
    half again (short texts grow most in real languages), marked at both
    ends so a text outside the catalogues stands out."""
    out, at = [], 0
    for m in PLACEHOLDER.finditer(text):
        out.append(''.join(ACCENTED.get(c, c) for c in text[at:m.start()]))
        out.append(m.group(0))
        at = m.end()
    out.append(''.join(ACCENTED.get(c, c) for c in text[at:]))
    return '⟦' + ''.join(out) + '·' * max(2, len(text) // 2) + '⟧'

# ---- commands -------------------------------------------------------------


HEADER = ['The texts of tesk, for translators. Made by tools/catalogues.py extract',
          'from the code; do not edit: translate in po/<language>.po (see README).', '']


def pot_text(root):
    return po_text(code_texts(root), HEADER)


def catalogue_files(root):
    folder = os.path.join(root, 'po')
    return sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.endswith('.po'))


def extract(root):
    write_file(os.path.join(root, POT), pot_text(root))


def check(root):
    problems = []
    with open(os.path.join(root, POT), encoding='utf-8') as f:
        if f.read() != pot_text(root):
            problems.append('%s is not what the code holds: run tools/catalogues.py extract .' % POT)
    source = {key: text for key, text, _ in code_texts(root)}
    for path in catalogue_files(root):
        for key, (english, translated, _) in read_po(path).items():
            if key not in source:
                problems.append('%s: %s is no longer in the code' % (os.path.basename(path), key))
            elif english != source[key]:
                problems.append('%s: %s translates an old English text (msgmerge it)' % (os.path.basename(path), key))
    for p in problems:
        print('catalogues: ' + p, file=sys.stderr)
    return 1 if problems else 0


def compiled(root):
    """language -> key -> text, from every catalogue, plus the pseudo-locale."""
    source = {key: text for key, text, _ in code_texts(root)}
    languages = {}
    for path in catalogue_files(root):
        result = subprocess.run(['msgfmt', '--check', '-o', os.devnull, path], capture_output=True, text=True)
        if result.returncode != 0:
            sys.exit('catalogues: msgfmt refuses %s:\n%s' % (path, result.stderr))
        table = {}
        for key, (english, translated, fuzzy) in read_po(path).items():
            if fuzzy or not translated or source.get(key) != english:
                continue  # shown in English until translated for this text
            if sorted(PLACEHOLDER.findall(translated)) != sorted(PLACEHOLDER.findall(english)):
                sys.exit('catalogues: %s: %s must keep %s' % (path, key, ' '.join(PLACEHOLDER.findall(english))))
            table[key] = translated
        languages[os.path.basename(path)[:-3]] = table
    languages[PSEUDO] = {key: pseudo(text) for key, text in source.items()}
    return languages


def compile_(root, page_js, native_dir):
    languages = compiled(root)
    body = json.dumps(languages, ensure_ascii=False, sort_keys=True, indent=0)
    write_file(page_js, '// Made by tools/catalogues.py from po/*.po.\nI18n.addCatalogues(%s);\n' % body)
    for language, table in languages.items():
        write_file(os.path.join(native_dir, language + '.json'),
                   json.dumps(table, ensure_ascii=False, sort_keys=True, indent=0) + '\n')


# A catalogue's name as desktop entries and AppStream name a language.
LOCALE_OF = {'zh': 'zh_CN'}


def complete_tables(root):
    """language -> key -> text of the catalogues (not the pseudo-locale),
    a regional one with the texts it shares beneath its own (fallbacks)."""
    languages = compiled(root)
    languages.pop(PSEUDO, None)
    merged = {}
    for name, table in languages.items():
        merged[name] = dict(table)
        for base in fallbacks(name)[1:]:
            for key, text in languages.get(base, {}).items():
                merged[name].setdefault(key, text)
    return merged


def fallbacks(name):
    """"zh_HK" -> ["zh_HK", "zh_TW"]: the catalogues whose texts count as a
    language's own, most particular first. Hong Kong writes traditional
    characters, as Taiwan does; neither counts the simplified ones (a
    reader of traditional characters would see them as another script)."""
    if name == 'zh_HK':
        return ['zh_HK', 'zh_TW']
    if name == 'zh_TW':
        return ['zh_TW']
    if '_' in name:
        return [name, name.split('_')[0]]
    return [name]


def xml_escape(text):
    return text.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')


def linux(root, out_dir):
    tables = complete_tables(root)
    order = sorted(name for name in tables if name != 'en')
    with open(os.path.join(root, DESKTOP), encoding='utf-8') as f:
        lines = f.read().splitlines()
    out = []
    for line in lines:
        if re.match(r'^[A-Za-z]+\[', line):
            continue  # a translation written by hand: the catalogues' win
        out.append(line)
        field = line.split('=', 1)[0]
        if field in DESKTOP_FIELDS:
            for name in order:
                text = tables[name].get('desktop' + field)
                if text:
                    out.append('%s[%s]=%s' % (field, LOCALE_OF.get(name, name), text))
    write_file(os.path.join(out_dir, os.path.basename(DESKTOP)), '\n'.join(out) + '\n')

    with open(os.path.join(root, METAINFO), encoding='utf-8') as f:
        text = f.read()
    pieces, at = [], 0
    for key, english, m in metainfo_elements(text):
        pieces.append(text[at:m.end()])
        at = m.end()
        for name in order:
            translated = tables[name].get(key)
            if translated:
                pieces.append('\n%s<%s xml:lang="%s">%s</%s>' % (m.group(1).lstrip('\n'), m.group(2),
                                                                 LOCALE_OF.get(name, name).replace('_', '-'),
                                                                 xml_escape(translated), m.group(2)))
    pieces.append(text[at:])
    write_file(os.path.join(out_dir, os.path.basename(METAINFO)), ''.join(pieces))


def main(argv):
    if len(argv) >= 2 and argv[0] == 'extract':
        return extract(argv[1])
    if len(argv) >= 2 and argv[0] == 'check':
        return check(argv[1])
    if len(argv) >= 3 and argv[0] == 'linux':
        return linux(argv[1], argv[2])
    if len(argv) >= 4 and argv[0] == 'compile':
        return compile_(argv[1], argv[2], argv[3])
    sys.exit(__doc__)


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
