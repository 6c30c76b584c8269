"""The sample catalogue: one package for each of the six component kinds, built from the stand-ins.

A package is package_standin.exe with its cargo appended (see tests/fakes/package_standin.cpp): the
installer stand-in as "Setup\\Stager.exe", its "Setup\\stager.ini" (component id, registry key,
version) and the component's files under "Setup\\payload\\" (the market's "Mercato.exe" is the market
stand-in; every other file is a short text). Padding after the cargo makes packages as large as a test
or benchmark wants; a tag makes two packages of one kind differ.

  python3 sample_catalogue.py --bin build/win32/bin --out DIR --base-url https://127.0.0.1:47443 [--padding N]
writes DIR/packages/<name> and DIR/downloads/xml/compoment.xml (the same file as
DIR/open/qrx/xml/compoment.xml), ready for catalogue_server.py --root DIR.
"""
import argparse
import hashlib
import pathlib
import struct
from xml.sax.saxutils import quoteattr

# id, package name, localaddpath, registry key, files the probe checks (the stand-in installs them)
KINDS = [
    (7, "MercatoSetup.exe", "Mercato", r"Software\Corvane\Kelvara\Mercato", ["Mercato.exe", "Wmx.dll"]),
    (1, "UISetup.exe", "UI", r"Software\Corvane\Kelvara\UI", ["adb.exe", "Emuhost.exe"]),
    (3, "Vdi0Setup.exe", r"VDI\v0", r"Software\Corvane\Kelvara\VDI_0",
     ["android_data_disk.vdi", "android_sdcard_disk.vdi", "android_system_disk.vdi"]),
    (8, "Vdi71Setup.exe", r"VDI\v71", r"Software\Corvane\Kelvara\VDI_100",
     ["android_data_disk.vdi", "android_sdcard_disk.vdi", "android_system_disk.vdi"]),
    (10, "RootfsSetup.exe", "Rootfs", r"Software\Corvane\Kelvara\Hxr_Rootfs", ["inode"]),
    (2, "VmboxSetup.exe", "Vmbox", r"Software\AndroidVmbox", ["Vmcore.exe", "Vmsvc.exe"]),
]
VERSION = "1.0.0.7"
CATALOGUE_PATHS = ("/downloads/xml/compoment.xml", "/open/qrx/xml/compoment.xml")


def kind(component_id):
    return next(k for k in KINDS if k[0] == component_id)


def _entry(name, data):
    raw = name.encode("utf-8")
    return struct.pack("<I", len(raw)) + raw + struct.pack("<I", len(data)) + data


def build_package(bin_dir, component_id, out_path, padding=0, tag=""):
    """Writes one package; returns {"id", "name", "localaddpath", "key", "files", "md5", "size", "path"}."""
    cid, _, localaddpath, key, files = kind(component_id)
    bin_dir = pathlib.Path(bin_dir)
    ini = f"[component]\r\nid={cid}\r\nkey={key}\r\nversion={VERSION}\r\n".encode("ascii")
    cargo = _entry("Setup\\Stager.exe", (bin_dir / "stager_standin.exe").read_bytes()) + _entry("Setup\\stager.ini", ini)
    for name in files:
        data = (bin_dir / "mercato_standin.exe").read_bytes() if name == "Mercato.exe" else \
            f"{name} of component {cid}{tag}\r\n".encode("ascii")
        cargo += _entry("Setup\\payload\\" + name, data)

    program = (bin_dir / "package_standin.exe").read_bytes()
    digest = hashlib.md5()
    out_path = pathlib.Path(out_path)
    out_path.parent.mkdir(parents=True, exist_ok=True)
    with open(out_path, "wb") as out:
        for piece in (program, cargo, tag.encode("utf-8")):
            out.write(piece)
            digest.update(piece)
        block = bytes((i * 131 + cid) & 0xFF for i in range(1 << 20))
        left = padding
        while left > 0:
            piece = block[:min(left, len(block))]
            out.write(piece)
            digest.update(piece)
            left -= len(piece)
        trailer = b"ORVOPKG1" + struct.pack("<QQ", len(program), len(cargo))
        out.write(trailer)
        digest.update(trailer)
    return {"id": cid, "name": out_path.name, "localaddpath": localaddpath, "key": key, "files": files,
            "md5": digest.hexdigest(), "size": out_path.stat().st_size, "path": out_path}


def build_all(bin_dir, out_dir, padding=0):
    """The six packages in out_dir; a list in kind order."""
    return [build_package(bin_dir, cid, pathlib.Path(out_dir) / name, padding) for cid, name, *_ in KINDS]


def item_xml(package, url, element="Item", **overrides):
    """One catalogue item for a package; overrides replace attributes (None leaves one out)."""
    attributes = {"id": str(package["id"]), "name": package["name"], "localaddpath": package["localaddpath"],
                  "installInX86": "1", "installInX64": "1", "writePathToRegKey": package["key"],
                  "DL_ID": str(1000 + package["id"]), "hash": package["md5"], "filesize": str(package["size"]),
                  "url": url, "version": VERSION}
    attributes.update(overrides)
    text = " ".join(f"{k}={quoteattr(v)}" for k, v in attributes.items() if v is not None)
    return f"<{element} {text}/>"


def catalogue_xml(items, channel_lists=()):
    """The catalogue document: the general items, then an <other> with the channel lists
    ((ChannelRange, [item xml]) pairs)."""
    parts = ['<?xml version="1.0" encoding="utf-8"?>', "<Components>"]
    parts += ["  " + item for item in items]
    if channel_lists:
        parts.append("  <other><OtherConfig>")
        for channel_range, channel_items in channel_lists:
            parts.append(f"    <ChannelComponents ChannelRange={quoteattr(channel_range)}>")
            parts += ["      " + item for item in channel_items]
            parts.append("    </ChannelComponents>")
        parts.append("  </OtherConfig></other>")
    parts.append("</Components>")
    return ("\r\n".join(parts) + "\r\n").encode("utf-8")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--base-url", required=True)
    parser.add_argument("--padding", type=int, default=0)
    args = parser.parse_args()
    out = pathlib.Path(args.out)
    packages = build_all(args.bin, out / "packages", args.padding)
    xml = catalogue_xml([item_xml(p, f"{args.base_url}/packages/{p['name']}") for p in packages])
    for path in CATALOGUE_PATHS:
        target = out / path.lstrip("/")
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(xml)
    print(out)


if __name__ == "__main__":
    main()
