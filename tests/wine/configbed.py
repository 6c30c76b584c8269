"""Parameter blocks written byte by byte (independently of the program's own code), and the run log's
configuration lines, for the configuration tests."""
import hashlib
import itertools
import json
import re
import struct

import winebed

LINE = re.compile(r"^\S+ \S+ \[tid=\d+\]\[(\w+)\]\[([^\]]*)\]\[[^\]]*\]\[[^\]]*\] (.*)$")
_serial = itertools.count()


def block(text, pad=3, lower_digest=False, flag=1):
    """JSON text, `pad` NULs, then the 40-byte trailer."""
    data = (text.encode() if isinstance(text, str) else text) + b"\0" * pad
    digest = hashlib.md5(data).hexdigest()
    digest = digest if lower_digest else digest.upper()
    return data + struct.pack("<HI", 0x0EF4, len(data)) + digest.encode() + bytes([0, flag])


def obj(**values):
    return json.dumps(values, separators=(",", ":"), ensure_ascii=False)


def stage(*blocks, name=None):
    """A copy of the program under a name of its own (so its run log is its own) with the blocks appended."""
    name = name or f"OrvoCfg{next(_serial)}_{id(blocks) & 0xFFFF:x}"
    exe = winebed.stage_program("OrvoDownloader.exe", new_name=name + ".exe")
    with open(exe, "ab") as f:
        for b in blocks:
            f.write(b)
    return exe


def run(exe, env=None):
    """Runs the program to its end; returns its run log as (level, module, message) triples."""
    code, _, err = winebed.run(exe, env=env)
    assert code == 0, err
    logs = winebed.run_logs(exe.stem)
    assert logs, f"no run log for {exe.stem}"
    return parse(winebed.read_log(logs[-1]))


def parse(text):
    return [m.groups() for m in map(LINE.match, text.splitlines()) if m]


def config_lines(log):
    """The configuration's own lines as "Level message"."""
    return [f"{level} {message}" for level, module, message in log if module == "GConfig"]


def summary(pkg="", supply=0, build=0, appid="", background=0):
    return [f"Info need install pkg [{pkg}]", f"Info OrvoDownloader inner SupplyId [{supply}]",
            f"Info OrvoDownloader inner buildid [{build}]", f"Info OrvoDownloader inner appid [{appid}]",
            f"Info Background png number: {background}"]


def block_lines(lines):
    """The lines of the chain walk and the summary: everything before the temporary-folder step."""
    end = next(i for i, l in enumerate(lines) if l.startswith("Info Background png number: "))
    return lines[:end + 1]
