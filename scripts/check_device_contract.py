#!/usr/bin/env python3
"""Holds the tree to the device-library contract, contract/device_contract.json.

The build writes the table out for C++ (contract/device_contract.h) and the
page (js/device_contract.js); this check makes sure it stays the only place
that numbers what it numbers, and that what people read agrees with it:

  - the table is sound: ids and names unique, kinds numbered 0, 1, 2, ...,
    the modes' blocks and the macro slots inside their areas;
  - no C++ file of the libraries, the client or the tests numbers a property,
    a result, a kind or a refusal of its own, or writes the context or a
    filter word as a number, and each library takes the generated header;
  - the page takes its numbers from DeviceContract and keeps no table of its
    own, and index.html loads the contract before the page's map;
  - sim/README.md's property and memory tables, and contract/README.md's
    lists, say what the table says.

    check_device_contract.py [--root DIR]
"""

import argparse
import json
import os
import re
import sys

SOURCE_FOLDERS = ("device", "commands", "sim", "ratbag", "mouse", "tests", "tools", "bench")
OWN_NUMBERING = re.compile(
    r"\b(kProp[A-Z]\w*|kKind[A-Z]\w*|kRefused[A-Z]\w*|kState(Ready|NoDaemon|Incompatible)|"
    r"kNoSuchDevice|kBadSize|kBadAddress|kNoSuchProperty|kReadOnly|kBadValue|kNotSupported|"
    r"kArrival|kRemoval|kChanged|kMacroMagic|kMacroBase|kMacroSlots?|kMacroSlotSize)\s*=\s*[0-9(]")
RAW_CONTRACT = re.compile(r"0x1016\b|0xFFA00001|0xFFAA0001", re.IGNORECASE)


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8") as f:
        return f.read()


def sources(root):
    for folder in SOURCE_FOLDERS:
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if name.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(directory, name), root)


def check_table(table, errors):
    ids = [p["id"] for p in table["properties"]]
    names = [p["name"] for p in table["properties"]]
    if len(set(ids)) != len(ids) or len(set(names)) != len(names):
        errors.append("contract/device_contract.json: a property id or name is used twice")
    kinds = table["buttonKinds"]
    if sorted(kinds.values()) != list(range(len(kinds))):
        errors.append("contract/device_contract.json: the button kinds are not numbered 0, 1, 2, ...")
    for group in ("results", "refusals", "libraryStates", "ledModes", "specials", "dpiActions",
                  "modeActions"):
        values = list(table[group].values())
        if len(set(values)) != len(values):
            errors.append(f"contract/device_contract.json: {group} gives one value two names")
    memory = table["memory"]
    modes = table["fixedMap"]["modes"]
    if modes * memory["modeBlock"]["stride"] > memory["application"]["end"] + 1:
        errors.append("contract/device_contract.json: the modes' blocks do not fit the application's part")
    macros = memory["macros"]
    if macros["start"] + macros["slots"] * macros["slotSize"] > macros["end"] + 1:
        errors.append("contract/device_contract.json: the macro slots do not fit the macro area")
    sizes = {p["name"]: p["size"] for p in table["properties"]}
    fixed = table["fixedMap"]
    if sizes["DPI"] != 2 + 5 * fixed["maxDpiStages"] or sizes["BUTTONS"] != 4 * fixed["buttons"]:
        errors.append("contract/device_contract.json: the DPI or button block's size does not "
                      "follow from the fixed map")


def check_sources(root, errors):
    for path in sources(root):
        text = read(root, path)
        for match in OWN_NUMBERING.finditer(text):
            errors.append(f"{path}: numbers {match.group(1)} itself (the contract numbers it)")
        if RAW_CONTRACT.search(text):
            errors.append(f"{path}: writes the context or a filter word as a number")
    for path in ("sim/mouse_model.h", "ratbag/host_mouse.h", "device/device_blocks.h",
                 "mouse/model.h"):
        if '#include "contract/device_contract.h"' not in read(root, path):
            errors.append(f"{path}: does not take the contract (contract/device_contract.h)")
    for path in ("sim/hx_api.h", "device/device_library.h"):
        if '#include "contract/hx_abi.h"' not in read(root, path):
            errors.append(f"{path}: does not declare the entries from contract/hx_abi.h")


def check_page(root, errors):
    page = read(root, "view/index.html")
    scripts = re.findall(r'<script src="(js/[\w]+\.js)"></script>', page)
    if "js/device_contract.js" not in scripts:
        errors.append("view/index.html: does not load js/device_contract.js")
    elif "js/device_map.js" in scripts and \
            scripts.index("js/device_contract.js") > scripts.index("js/device_map.js"):
        errors.append("view/index.html: loads js/device_map.js before the contract it uses")
    for name in sorted(os.listdir(os.path.join(root, "view/js"))):
        if not name.endswith(".js"):
            continue
        text = read(root, os.path.join("view/js", name))
        for table_name in ("PROP", "SIZE", "BUTTON_KIND"):
            if re.search(r"\b%s\s*=\s*\{" % table_name, text):
                errors.append(f"view/js/{name}: keeps its own {table_name} table")


def check_readmes(root, table, errors):
    readme = read(root, "sim/README.md")
    rows = {int(i, 16): int(s) for i, s in
            re.findall(r"^\| (0x[0-9a-fA-F]+) \| (\d+) \|", readme, re.MULTILINE)}
    for prop in table["properties"]:
        if rows.get(prop["id"]) != prop["size"]:
            errors.append(f"sim/README.md: the size of property {prop['id']:#04x} is "
                          f"{rows.get(prop['id'])}, the contract says {prop['size']}")
    macros = table["memory"]["macros"]
    line = "| 0x%04X to 0x%04X | macro area: %d slots of 0x%X bytes" % (
        macros["start"], macros["end"], macros["slots"], macros["slotSize"])
    if line not in readme:
        errors.append(f"sim/README.md: no memory row '{line}'")
    application = table["memory"]["application"]
    line = "| 0x%04X to 0x%04X | free for the application" % (application["start"],
                                                             application["end"])
    if line not in readme:
        errors.append(f"sim/README.md: no memory row '{line}'")
    contract_readme = read(root, "contract/README.md")
    for group in ("buttonKinds", "refusals", "specials", "ledModes"):
        for name, value in table[group].items():
            if not re.search(r"\b%d\b[^\n]*`%s`|`%s`[^\n]*\b%d\b" % (value, name, name, value),
                             contract_readme):
                errors.append(f"contract/README.md: does not list {group} {name} = {value}")


def check(root):
    table = json.loads(read(root, "contract/device_contract.json"))
    errors = []
    check_table(table, errors)
    check_sources(root, errors)
    check_page(root, errors)
    check_readmes(root, table, errors)
    return errors


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    errors = check(os.path.abspath(parser.parse_args().root))
    for error in errors:
        print(error)
    print("device contract: " + ("every place agrees with contract/device_contract.json"
                                 if not errors else f"{len(errors)} mismatches"))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
