#!/usr/bin/env python3
"""Screenshots of every screen of the page in the languages named, with the
demo mouse, the window filling a screen of the size given: what a reader
of a catalogue, or of a layout change, looks at.

    xvfb-run -a -s "-screen 0 1280x720x24" /usr/bin/python3 \\
        tools/page_screenshots.py BUILD_DIR OUT_DIR LANGUAGE...

BUILD_DIR is a build folder (its stage/ is the program that runs); the
pictures land in OUT_DIR as LANGUAGE-SCREEN.png."""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, 'tests', 'e2e'))

CONF = 'Resources/profiles/conf.xml'


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    build, out, languages = argv[0], argv[1], argv[2:]
    os.environ['TESK_STAGE_DIR'] = os.path.join(os.path.abspath(build), 'stage')
    os.environ['TESK_SCREENSHOT_DIR'] = os.path.abspath(out)
    from client_driver import Client, ProgramFolder
    from test_page_access import SCREENS, show_every_control, show_screen

    for language in languages:
        folder = ProgramFolder()
        try:
            path = folder.file(CONF)
            with open(path, encoding='utf-8') as f:
                text = f.read()
            with open(path, 'w', encoding='utf-8') as f:
                f.write(re.sub(r'language="[^"]*"', 'language="%s"' % language, text))
            # The desktop speaks the language too: numbers as its locale
            # writes them.
            locale = {'de': 'de_DE', 'ja': 'ja_JP', 'zh_TW': 'zh_TW', 'pt_BR': 'pt_BR'}.get(
                language, language + '_' + language.upper())
            client = Client(folder, {'LANG': locale + '.UTF-8'})
            try:
                client.wait_js("document.querySelectorAll('.device-card').length === 1", 20)
                client.js("cefQuery({request: '{\"funcname\":\"maxsizeWindow\"}'}); true")
                show_every_control(client)
                for screen in SCREENS:
                    show_screen(client, screen)
                    client.screenshot('%s-%s' % (language, screen))
            finally:
                client.stop()
        finally:
            folder.remove()


if __name__ == '__main__':
    main(sys.argv[1:])
