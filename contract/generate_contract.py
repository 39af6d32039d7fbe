#!/usr/bin/env python3
"""Writes the device-library contract (contract/device_contract.json) out for
the two languages that use it: a C++ header for the client and the device
libraries, and a script for the page. Nothing else numbers what the table
numbers; scripts/check_device_contract.py holds the rest of the tree to it.

    generate_contract.py TABLE HEADER_OUT SCRIPT_OUT

Each output is replaced only when its text changes, so a build that did not
touch the table rebuilds nothing."""

import json
import os
import sys


def camel(name):
    """DOUBLECLICK -> Doubleclick, NOT_TAKEN -> NotTaken, dpiMin -> DpiMin."""
    if name.isupper() or "_" in name:
        return "".join(part.capitalize() for part in name.lower().split("_"))
    return name[0].upper() + name[1:]


def enum(lines, name, base, prefix, values):
    lines.append("enum %s : %s {" % (name, base))
    for key, value in sorted(values.items(), key=lambda kv: kv[1]):
        lines.append("    %s%s = %d," % (prefix, camel(key), value))
    lines.append("};")


def names_table(lines, name, values):
    """The lower-case names by value, for the description's texts; empty
    where a value has no name."""
    top = max(values.values())
    names = [""] * (top + 1)
    for key, value in values.items():
        names[value] = key.lower().replace("_", "-")
    lines.append("constexpr const char* %s[] = {%s};" % (name, ", ".join('"%s"' % n for n in names)))
    lines.append("constexpr int %sCount = %d;" % (name, top + 1))


def header(table):
    out = [
        "#pragma once",
        "// Made by contract/generate_contract.py from contract/device_contract.json:",
        "// change the table, not this file.",
        "",
        "#include <cstdint>",
        "",
        "namespace hxcontract {",
        "",
        "// Every call naming a device passes this context; a library refuses any other.",
        "constexpr int kContext = %d;" % table["context"],
        "// The filter words a mouse of this family answers to.",
        "constexpr uint32_t kFilterWord0 = 0x%08X;" % table["filterWords"][0],
        "constexpr uint32_t kFilterWord1 = 0x%08X;" % table["filterWords"][1],
        "// The most bytes one property or memory call carries.",
        "constexpr int kMaxTransfer = %d;" % table["maxTransfer"],
        "",
    ]
    enum(out, "Status", "int", "k", table["results"])
    out += ["", "// Notification codes; each change is raised kNotificationsPerChange times."]
    notes = table["notifications"]
    for key in ("arrival", "removal", "changed"):
        out.append("constexpr uint32_t k%s = 0x%04X;" % (camel(key), notes[key]))
    out += ["constexpr int kNotificationsPerChange = %d;" % notes["perChange"], ""]
    out.append("enum PropertyId : int {")
    for prop in table["properties"]:
        out.append("    %s = 0x%02X,%s" % (prop["cpp"], prop["id"],
                                          "  // read-only" if prop.get("readOnly") else ""))
    out.append("};")
    out.append("// A property's size in bytes, 0 for an unknown one.")
    out.append("constexpr int propertySize(int id)")
    out.append("{")
    out.append("    switch (id) {")
    for prop in table["properties"]:
        out.append("    case %s: return %d;" % (prop["cpp"], prop["size"]))
    out += ["    default: return 0;", "    }", "}"]
    out.append("constexpr bool propertyReadOnly(int id)")
    out.append("{")
    readonly = [p["cpp"] for p in table["properties"] if p.get("readOnly")]
    out.append("    return %s;" % " || ".join("id == %s" % p for p in readonly))
    out.append("}")
    sizes = {p["name"]: p["size"] for p in table["properties"]}
    fixed = table["fixedMap"]
    out += [
        "",
        "// The fixed map of the property blocks: five modes, eight buttons, eight stages.",
        "constexpr int kModeCount = %d;" % fixed["modes"],
        "constexpr int kButtonCount = %d;" % fixed["buttons"],
        "constexpr int kMaxDpiStages = %d;" % fixed["maxDpiStages"],
        "constexpr int kFirmwareInfoSize = %d;" % sizes["INFO"],
        "constexpr int kDpiBlockSize = %d;  // count, active, then 5 bytes a stage" % sizes["DPI"],
        "constexpr int kButtonMapSize = %d;  // kind and three values a button" % sizes["BUTTONS"],
        "constexpr int kCapabilitiesSize = %d;" % sizes["CAPS"],
        "",
        "// What a description may hold, and the most a library or the client takes.",
    ]
    for key, value in table["limits"].items():
        out.append("constexpr int kMax%s = %d;" % (camel(key), value))
    memory = table["memory"]
    macro = table["macro"]
    out += [
        "",
        "// The client's memory on the mouse: each mode's block, then the macro slots.",
        "constexpr int kMemorySize = 0x%X;" % memory["size"],
        "constexpr int kApplicationEnd = 0x%X;" % memory["application"]["end"],
        "constexpr int kModeBlockStride = 0x%X;" % memory["modeBlock"]["stride"],
        "constexpr int kModeBlockSize = %d;" % memory["modeBlock"]["size"],
        "constexpr int kMacroBase = 0x%X;" % memory["macros"]["start"],
        "constexpr int kMacroSlotSize = 0x%X;" % memory["macros"]["slotSize"],
        "constexpr int kMacroSlots = %d;" % memory["macros"]["slots"],
        "// A macro slot: the magic byte, the item count (16 bits LE), then items.",
        "constexpr uint8_t kMacroMagic = 0x%02X;" % macro["magic"],
        "constexpr int kMacroHeaderSize = %d;" % macro["headerSize"],
        "constexpr int kMacroItemSize = %d;" % macro["itemSize"],
        "constexpr uint8_t kMacroItemUp = %d;" % macro["up"],
        "constexpr uint8_t kMacroItemDown = %d;" % macro["down"],
        "constexpr uint8_t kMacroItemDelay = %d;" % macro["delay"],
        "",
        "// A button's record: kind, a, b, c.",
    ]
    enum(out, "ButtonKind", "uint8_t", "kKind", table["buttonKinds"])
    enum(out, "DpiAction", "uint8_t", "kDpi", table["dpiActions"])
    enum(out, "ModeAction", "uint8_t", "kMode", table["modeActions"])
    enum(out, "Special", "uint8_t", "kSpecial", table["specials"])
    names_table(out, "kSpecialNames", table["specials"])
    out.append("")
    enum(out, "LedMode", "uint8_t", "kLed", table["ledModes"])
    names_table(out, "kLedModeNames", table["ledModes"])
    enum(out, "LedType", "uint8_t", "kLedType", table["ledTypes"])
    names_table(out, "kLedTypeNames", table["ledTypes"])
    enum(out, "ColorDepth", "uint8_t", "kDepth", table["colorDepths"])
    names_table(out, "kColorDepthNames", table["colorDepths"])
    out += ["", "// Why the last write was refused (kPropLastRefusal)."]
    enum(out, "Refusal", "uint8_t", "kRefused", table["refusals"])
    out.append("// The library's state (kPropLibraryState).")
    enum(out, "LibraryState", "uint8_t", "kState", table["libraryStates"])
    caps = table["capabilities"]
    out += ["", "// What the mouse can do (kPropCapabilities): the layout, its flag bits and offsets.",
            "constexpr uint8_t kCapsLayout = %d;" % caps["layout"]]
    for key, bit in caps["flags"].items():
        out.append("constexpr int kCapsFlag%s = %d;" % (camel(key), bit))
    for key, offset in caps["offsets"].items():
        out.append("constexpr int kCapsAt%s = %d;" % (camel(key), offset))
    out += ["", "constexpr int kDescriptionVersion = %d;" % table["description"]["version"], "",
            "}  // namespace hxcontract", ""]
    return "\n".join(out)


def script(table):
    data = {k: v for k, v in table.items() if k != "_"}
    data["PROP"] = {p["name"]: p["id"] for p in table["properties"]}
    data["SIZE"] = {p["name"]: p["size"] for p in table["properties"]}
    return ("// Made by contract/generate_contract.py from contract/device_contract.json:\n"
            "// change the table, not this file. What the device libraries and the page\n"
            "// agree on (contract/README.md).\n"
            "var DeviceContract = Object.freeze(%s);\n" % json.dumps(data, indent=1, sort_keys=True))


def replace(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(path + ".tmp", path)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        table = json.load(f)
    replace(sys.argv[2], header(table))
    replace(sys.argv[3], script(table))


if __name__ == "__main__":
    main()
