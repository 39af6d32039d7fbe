#!/usr/bin/env python3
"""Holds every place that knows the simulated mouse's map to its one table,
sim/mouse_map.json: what the device libraries say to the client
(sim/library_protocol.h, which the ratbag library takes too), the simulator
(sim/mouse_model.h and .cpp), the page (view/js/device_map.js) and the
simulator's README. Prints each mismatch and
exits 1 when there is one.

    check_mouse_map.py [--root DIR]
"""

import argparse
import json
import os
import re
import sys


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8") as f:
        return f.read()


def number(text):
    return int(text, 0)


def check(root):
    table = json.loads(read(root, "sim/mouse_map.json"))
    errors = []

    def expect(where, what, found, wanted):
        if found != wanted:
            errors.append(f"{where}: {what} is {found}, the table says {wanted}")

    # The libraries' protocol and the simulator: the property ids, the
    # counts, and each property's size. A constant may be written with the
    # ones before it.
    header = read(root, "sim/library_protocol.h") + read(root, "sim/mouse_model.h")
    source = read(root, "sim/mouse_model.cpp")
    constants = {}
    for name, expression in re.findall(r"constexpr int (k\w+) = ([^;]+);", header):
        constants[name] = eval(re.sub(r"k\w+", lambda m: str(constants.get(m.group(0))),
                                      expression), {})
    ids = {name: number(value) for name, value in
           re.findall(r"(kProp\w+) = (0x[0-9a-fA-F]+|\d+)", header)}
    counts = table["counts"]
    expect("sim/library_protocol.h", "kModeCount", constants.get("kModeCount"), counts["modes"])
    expect("sim/library_protocol.h", "kButtonCount", constants.get("kButtonCount"), counts["buttons"])
    expect("sim/library_protocol.h", "kMaxDpiStages", constants.get("kMaxDpiStages"),
           counts["maxDpiStages"])
    expect("sim/library_protocol.h", "kMemorySize", constants.get("kMemorySize"),
           table["memory"]["size"])
    kinds = table["buttonKinds"]
    if sorted(kinds.values()) != list(range(len(kinds))):
        errors.append("sim/mouse_map.json: the button kinds are not numbered 0, 1, 2, ...")
    expect("sim/mouse_model.h", "kButtonKindCount", constants.get("kButtonKindCount"),
           len(kinds))
    sizes = dict(re.findall(r"case (kProp\w+): return ([^;]+);", source))
    for prop in table["properties"]:
        expect("sim/library_protocol.h", prop["cpp"], ids.get(prop["cpp"]), prop["id"])
        expression = sizes.get(prop["cpp"])
        value = None
        if expression is not None:
            value = eval(re.sub(r"k\w+", lambda m: str(constants.get(m.group(0), "None")),
                                expression), {})
        expect("sim/mouse_model.cpp", f"the size of {prop['cpp']}", value, prop["size"])

    # The ratbag library numbers the properties as the simulated mouse does:
    # it takes them from the same header, and numbers none of its own.
    ratbag = read(root, "ratbag/host_mouse.h")
    if '#include "sim/library_protocol.h"' not in ratbag:
        errors.append("ratbag/host_mouse.h: does not take the libraries' protocol (sim/library_protocol.h)")
    for path in ("ratbag/host_mouse.h", "ratbag/hx_mapping.h"):
        for name in re.findall(r"\b(kProp\w+) = ", read(root, path)):
            errors.append(f"{path}: numbers {name} itself")

    # The page.
    page = read(root, "view/js/device_map.js")

    def js_object(name):
        match = re.search(r"var %s = \{([^}]*)\}" % name, page)
        return {k: number(v) for k, v in re.findall(r"(\w+): (0x[0-9a-fA-F]+|\d+)",
                                                      match.group(1))} if match else {}

    def js_var(name):
        match = re.search(r"\b%s = (0x[0-9a-fA-F]+|\d+)" % name, page)
        return number(match.group(1)) if match else None

    prop_ids, prop_sizes = js_object("PROP"), js_object("SIZE")
    for prop in table["properties"]:
        expect("view/js/device_map.js", f"PROP.{prop['name']}", prop_ids.get(prop["name"]),
               prop["id"])
        expect("view/js/device_map.js", f"SIZE.{prop['name']}", prop_sizes.get(prop["name"]),
               prop["size"])
    page_kinds = js_object("BUTTON_KIND")
    expect("view/js/device_map.js", "BUTTON_KIND", page_kinds, dict(kinds))
    memory = table["memory"]
    for var, wanted in [("MAX_STAGES", counts["maxDpiStages"]), ("BUTTONS", counts["buttons"]),
                        ("MODES", counts["modes"]), ("MODE_BLOCK", memory["modeBlock"]["stride"]),
                        ("MODE_BLOCK_SIZE", memory["modeBlock"]["size"]),
                        ("MACRO_BASE", memory["macros"]["start"]),
                        ("MACRO_SLOT_SIZE", memory["macros"]["slotSize"]),
                        ("MACRO_SLOTS", memory["macros"]["slots"])]:
        expect("view/js/device_map.js", var, js_var(var), wanted)
    if counts["modes"] * memory["modeBlock"]["stride"] > memory["application"]["end"] + 1:
        errors.append("sim/mouse_map.json: the modes' blocks do not fit the application's part")
    if memory["macros"]["start"] + memory["macros"]["slots"] * memory["macros"]["slotSize"] \
            > memory["macros"]["end"] + 1:
        errors.append("sim/mouse_map.json: the macro slots do not fit the macro area")

    # The README: its property table and its memory table.
    readme = read(root, "sim/README.md")
    rows = {number(i): int(s) for i, s in re.findall(r"^\| (0x[0-9a-fA-F]+) \| (\d+) \|", readme,
                                                     re.MULTILINE)}
    for prop in table["properties"]:
        expect("sim/README.md", f"the size of property {prop['id']:#04x}", rows.get(prop["id"]),
               prop["size"])
    macros = memory["macros"]
    line = "| 0x%04X to 0x%04X | macro area: %d slots of 0x%X bytes" % (
        macros["start"], macros["end"], macros["slots"], macros["slotSize"])
    if line not in readme:
        errors.append(f"sim/README.md: no memory row '{line}'")
    application = memory["application"]
    line = "| 0x%04X to 0x%04X | free for the application" % (application["start"],
                                                             application["end"])
    if line not in readme:
        errors.append(f"sim/README.md: no memory row '{line}'")
    return errors


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    errors = check(os.path.abspath(parser.parse_args().root))
    for error in errors:
        print(error)
    print("mouse map: " + ("every place agrees with sim/mouse_map.json" if not errors
                           else f"{len(errors)} mismatches"))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
