"""Prints the page's accessibility figures, screen by screen: interactive
nodes of the engine's accessibility tree, those without a name, axe-core's
findings at every impact, and fields whose edge is below 3:1. Run by hand
against any staged page (TESK_STAGE_DIR), to compare a change with what was
before it; the access test holds the figures at zero.

    cd tests/e2e && TESK_STAGE_DIR=$PWD/../../build/stage \\
      TESK_E2E_TOOLS=$PWD/../../build/e2e-tools QTWEBENGINE_DISABLE_SANDBOX=1 \\
      xvfb-run -a -s "-screen 0 1920x1080x24" /usr/bin/python3 access_figures.py"""
import json

import test_page_access as access
from client_driver import Client, ProgramFolder

AXE_ALL = ("axe.run(document, {resultTypes: ['violations'], preload: false})"
           ".then(r => r.violations.map(v => [v.id, v.impact, v.nodes.length]))")


def main():
    folder = ProgramFolder()
    client = Client(folder)
    try:
        client.js(access.axe_source() + '; true')
        access.show_every_control(client)
        totals = {'interactive': 0, 'unnamed': 0, 'faint edges': 0}
        findings = {}
        for screen in access.SCREENS:
            access.show_screen(client, screen)
            nodes = access.exposed_controls(client)
            unnamed = access.unnamed_controls(client)
            axe = client.js(AXE_ALL)
            faint = client.js(access.FAINT_CONTROLS)
            totals['interactive'] += len(nodes)
            totals['unnamed'] += len(unnamed)
            totals['faint edges'] += len(faint)
            for rule, impact, count in axe:
                findings.setdefault(impact, {}).setdefault(rule, 0)
                findings[impact][rule] += count
            print('%-12s interactive %3d  unnamed %2d  faint edges %2d  axe %s'
                  % (screen, len(nodes), len(unnamed), len(faint), axe))
        print('total', json.dumps(totals), 'axe nodes by impact', json.dumps(findings, sort_keys=True))
    finally:
        client.stop()
        folder.remove()


if __name__ == '__main__':
    main()
