#!/usr/bin/env python3
"""Makes the seed corpora in fuzz/corpus/<target>/ from the shipped files.

JSON seeds are written compact and large documents are cut down to a few
members, so that each seed stays small; the fuzzers find the rest. The device
reply and Bluetooth event seeds are built in the fuzzers' own input layout
(see fuzz_feed.h and the two fuzz targets). Run from anywhere:
    fuzz/make_corpus.py
"""
import json
import pathlib
import shutil
import struct

ROOT = pathlib.Path(__file__).resolve().parent.parent
RES = ROOT / "res"
CORPUS = ROOT / "fuzz" / "corpus"
K87 = RES / "KeyboardDock" / "K87"
M7 = RES / "MouseDock" / "M7"


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False).encode()


def seeds(target, files):
    folder = CORPUS / target
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir(parents=True)
    for name, data in files.items():
        (folder / name).write_bytes(data)


def load(path):
    return json.loads(path.read_text(encoding="utf-8"))


def keyboard_seeds():
    full = load(K87 / "Config" / "KBConfig.json")
    config = full["KBconfig"]
    # A few keys of each kind keep the seed small; the lighting of two profiles stays whole.
    small = {
        "KBKey": dict(list(config["KBKey"].items())[:6]),
        "FnKey": dict(list(config["FnKey"].items())[:6]),
        "KBKeyMacro": {"btn_KBKey_A": [{"grpGuid": "G", "macGuid": "M", "MemMacId": 0}] * 4},
        "FnKeyMacro": {},
        "KBled": config["KBled"][:2],
        "KBmain": config["KBmain"],
    }
    one = load(K87 / "Config" / "Profile0.json")
    one_config = one["KBconfig"]
    one_small = dict(one)
    one_small["KBconfig"] = dict(one_config)
    one_small["KBconfig"]["KBKey"] = dict(list(one_config["KBKey"].items())[:6])
    one_small["KBconfig"]["FnKey"] = dict(list(one_config["FnKey"].items())[:6])
    one_small["KBconfig"]["KBled"] = one_config["KBled"][:3]
    export = {"SingleProfile": 0, "KBconfig": small, "MacroGrpInfo": []}
    return {
        "all_profiles.json": compact({"KBconfig": small}),
        "one_profile.json": compact(one_small),
        "export_all.KB.Config": compact(export),
    }


def mouse_seeds():
    full = load(M7 / "Config" / "MouseConfig.json")
    config = full["mouseconfig"]
    small = dict(config)
    small["mouseled"] = [profile[:3] for profile in config["mouseled"]]
    exchange = {"mouseconfig": config, "MouseName": [ord(c) for c in "QEL M7 Mouse"]}
    return {
        "mouse_config.json": compact({"mouseconfig": small}),
        "exchange.Mouse.Config": compact(exchange),
    }


def macro_seeds():
    full = load(RES / "MacroDock" / "MacroData" / "macroConfig.json")
    group = full["MacroGrpInfo"][0]
    macros = []
    for macro in group["MacroInfo"][:2]:
        macro = dict(macro)
        data = dict(macro["macData"])
        used = max(1, min(int(data["num"]), 500))
        for key in ("macSta", "macVal", "macDly", "extVal"):
            data[key] = data[key][:used]
        macro["macData"] = data
        macros.append(macro)
    group = dict(group, MacroInfo=macros)
    return {
        "macro_file.json": compact({"MacroGrpInfo": [group]}),
        "group.Macro.Config": compact(group),
    }


def report(command, sequence, bank, address, data):
    body = bytes([0x06, 0x00, 0x01, command, sequence, bank, address & 0xFF, address >> 8, len(data)]) + bytes(data)
    return body + bytes(41 - len(body))


def device_reply_seeds():
    # Three set-up bytes (knob functions, a button), then steps: a choice byte
    # (bit 7 keyboard), for reads three more bytes, then one reply per get-feature:
    # a length code and that many bytes.
    prefix = bytes([0, 0, 0, 1])
    status = bytes([0x80 | 0, 0, 0, 0]) + bytes([41]) + report(0x81, 1, 0, 0, [1, 0xD0, 0]) + bytes([1, 0])
    stamps = bytes([0x80 | 1, 1, 0, 0]) + bytes([41]) + report(0x82, 1, 1, 0, [0x12, 0x34, 0, 1, 0, 2, 0, 3])
    lighting = (bytes([0x80 | 8, 0, 0, 0]) + bytes([41]) + report(0x89, 1, 0, 0, [0x83, 1, 2] + [0] * 22) +
                bytes([41]) + report(0x89, 2, 0, 75, list(range(25))))
    image = [0, 1, 8, 0] + [4, 0, 4, 0x80, 5, 0, 5, 0x80]
    macro = bytes([7, 3, 0, 0]) + bytes([41]) + report(0x88, 1, 3, 0, image + [0] * 20)
    raw = bytes([10, 2, 0, 0]) + bytes([41]) + report(0xF0, 1, 2, 0, list(range(16)))
    not_ready = bytes([0x80 | 0, 0, 0, 0]) + bytes([41, 6]) * 5
    failed = bytes([0x80 | 0, 0, 0, 0]) + bytes([0xFF])
    inputs = bytes([0x80 | 15, 4, 5, 0x31, 0x00, 0x02, 1]) + bytes([15, 4, 5, 0x41, 0x83, 0, 1])
    buttons = bytes([15, 4, 5, 0x01, 0x01, 0x00, 0])
    return {
        "status.bin": prefix + status,
        "stamps.bin": prefix + stamps,
        "lighting.bin": prefix + lighting,
        "macro_chunk.bin": prefix + macro,
        "raw_block.bin": prefix + raw,
        "not_ready.bin": prefix + not_ready,
        "failed.bin": prefix + failed,
        "input_reports.bin": prefix + inputs + buttons,
    }


def report_text(data):
    return " ".join("%02x" % b for b in data).encode()


def bluetooth_seeds():
    # Steps: a code choice (0 connect, 1 disconnect, 2 failure, 3 battery, 4 query,
    # 5 keyboard response + low byte, 6 mouse response + low byte, 7 any 32-bit
    # code), then the text's length and bytes.
    def text(data):
        return bytes([len(data)]) + data

    status = report_text(report(0x81, 1, 0, 0, [1, 0x50, 0]))
    return {
        "connect_battery.bin": bytes([0]) + text(b"") + bytes([3]) + text(b"85"),
        "keyboard_status.bin": bytes([5, 0x01]) + text(status),
        "mouse_reply.bin": bytes([6, 0x02]) + text(report_text(report(0x82, 1, 1, 0, [0, 1, 0, 2]))),
        "failures.bin": (bytes([2]) + text(b"")) * 6 + bytes([1]) + text(b""),
        "query.bin": bytes([4]) + text(b"") + bytes([7, 0x00, 0x05, 0, 0]) + text(b"06 00 01"),
    }


def virtual_bus_seeds():
    # A socket name, an attributes object, and frame streams; a stream's first byte
    # picks the program's HID (odd) or Bluetooth (even) frame types, and each piece
    # of it starts with its length.
    def frame(kind, payload):
        return kind + struct.pack("<H", len(payload)) + payload

    attributes = {"vid": 0x3151, "pid": 0x4015, "product": "QEL K87 Keyboard", "usage_page": 0xFF01, "usage": 1,
                  "input_report_length": 64, "feature_report_length": 41, "manufacturer": "QEL", "serial": "kb"}
    hid = frame(b"I", b"{}") + frame(b"S", b"\x01") + frame(b"G", bytes(41)) + frame(b"N", bytes([5, 1, 0, 0]))
    ble = frame(b"E", struct.pack("<i", 0x500) + b"06 00 01") + frame(b"T", b"\x01\x00")
    return {
        "socket_name": b"HID#VID_3151&PID_4015&MI_01&COL_02#keyboard_1.sock",
        "ble_name": b"BLE#kb.sock",
        "attributes.json": json.dumps(attributes).encode(),
        "hid_frames.bin": bytes([1, 40]) + hid,
        "ble_frames.bin": bytes([0, 40]) + ble,
    }


def main():
    seeds("ini", {
        "Set.ini": (RES / "Set.ini").read_bytes(),
        "KBconfig.ini": (K87 / "Config" / "KBconfig.ini").read_bytes(),
        "Set_utf16le.ini": b"\xff\xfe" + (RES / "Set.ini").read_text(encoding="utf-8").encode("utf-16-le"),
        "PopColor.ini": b"[Default]\r\n0=4294901760\r\n1=4278255360\r\n[SelfDefine]\r\n0=4294967295\r\n",
    })
    seeds("device_feature", {
        "keyboard.ini": (K87 / "Config" / "DeviceFeature.ini").read_bytes(),
        "mouse.ini": (M7 / "Config" / "DeviceFeature.ini").read_bytes(),
    })
    seeds("catalogue_archive", {"Ndevice.zip": (RES / "Home" / "Icons" / "Ndevice.zip").read_bytes()})
    seeds("catalogue_json", {"Ndevice.json": compact(load(RES / "Home" / "Icons" / "Ndevice.json"))})
    seeds("ble_list", {
        "ble.json": (RES / "Home" / "Icons" / "ble.json").read_bytes(),
        "plain.json": compact(load(ROOT / "tools" / "data" / "catalogue" / "ble.json")),
    })
    seeds("ext_keys", {"ExtKeys.json": compact(load(K87 / "Config" / "ExtKeys.json"))})
    seeds("keyboard_config", keyboard_seeds())
    seeds("mouse_config", mouse_seeds())
    seeds("macro_file", macro_seeds())
    layouts = {}
    for folder in (K87, M7):
        for path in sorted(folder.rglob("*.json")):
            if "Config" in path.parts:
                continue
            layouts[folder.name + "_" + path.name] = compact(load(path))
    seeds("layout", layouts)
    seeds("language", {
        "lan_en.ini": (RES / "Language" / "lan_en.ini").read_bytes(),
        "lan_cn.ini": (RES / "Language" / "lan_cn.ini").read_bytes(),
        "ExFont.json": (RES / "Language" / "ExFont.json").read_bytes(),
    })
    digest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"
    seeds("shipped_manifest", {
        "shipped.json": json.dumps({"version": 1, "install": digest, "files": {
            "Set.ini": digest, "Language/lan_en.ini": digest, "KeyboardDock/K87/Config/KBConfig.json": digest}},
            indent=4).encode(),
        "outside.json": json.dumps({"version": 1, "files": {"../x": digest}}).encode(),
    })
    seeds("device_reply", device_reply_seeds())
    seeds("virtual_bus", virtual_bus_seeds())
    seeds("bluetooth_event", bluetooth_seeds())
    seeds("version_reply", {
        "newer.json": b'{"code":200,"data":{"total":2}}',
        "VersionInfo.json": b'{"product_name":"QelConfig","version":"1.0","update_url":"http://127.0.0.1/"}',
        "LocalVersion.json": b'{"LocalVersion":{"CurVersion":"1.0.0","SeverCenterURL":"http://127.0.0.1/"}}',
        "SeverVersion.json": b'{"SeverVersion":{"MaxVersion":"1.2.0"}}',
    })


if __name__ == "__main__":
    main()
