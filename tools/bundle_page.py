#!/usr/bin/env python3
"""Stages the page with its scripts in one file.

The source page lists its scripts one by one (view/index.html), each a
concern of its own. Every file a page loads costs the engine a request of its
own, and sixteen of them held the page's start back by tens of milliseconds;
so the staged page loads one script, the listed files joined in their order.
Each keeps its own top-level scope rules: none starts a strict-mode directive
at the top (that would bind the files after it), which is checked here.

A listed script the build makes (js/catalogues.js) is taken from the
generated folder.

usage: bundle_page.py SOURCE_VIEW_DIR OUTPUT_VIEW_DIR [GENERATED_VIEW_DIR]"""
import os
import re
import sys

SCRIPT = re.compile(r'[ \t]*<script src="(js/[A-Za-z0-9_]+\.js)"></script>\n')
BUNDLE = 'js/page.js'


def main():
    source, output = sys.argv[1], sys.argv[2]
    generated = sys.argv[3] if len(sys.argv) > 3 else None
    with open(os.path.join(source, 'index.html'), encoding='utf-8') as f:
        page = f.read()
    scripts = SCRIPT.findall(page)
    if not scripts:
        sys.exit('bundle_page: no scripts listed in %s/index.html' % source)
    parts = []
    for name in scripts:
        path = os.path.join(source, name)
        if not os.path.exists(path) and generated:
            path = os.path.join(generated, name)
        with open(path, encoding='utf-8') as f:
            text = f.read()
        first = re.sub(r'^(\s*//[^\n]*\n|\s+)*', '', text)
        if first.startswith(("'use strict'", '"use strict"')):
            sys.exit('bundle_page: %s starts in strict mode, which would bind every file after it' % name)
        parts.append('// ---- %s\n%s%s' % (name, text, '' if text.endswith('\n') else '\n'))
    # The first script tag becomes the bundle's, the others go.
    first_tag = SCRIPT.search(page)
    indent = re.match(r'[ \t]*', first_tag.group(0)).group(0)
    page = (page[:first_tag.start()] + '%s<script src="%s"></script>\n' % (indent, BUNDLE)
            + SCRIPT.sub('', page[first_tag.start():]))
    os.makedirs(os.path.join(output, 'js'), exist_ok=True)
    for name, text in (('index.html', page), (BUNDLE, ''.join(parts))):
        path = os.path.join(output, name)
        with open(path + '.tmp', 'w', encoding='utf-8') as f:
            f.write(text)
        os.replace(path + '.tmp', path)


if __name__ == '__main__':
    main()
