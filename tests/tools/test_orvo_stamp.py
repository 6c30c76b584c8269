"""The stamping tool on small hand-made PE images: what it writes, what it refuses, what it shows.

Signing a real build and verifying it after stamping is done with the program itself in
tests/wine/test_config_stamp.py."""
import hashlib
import json
import os
import struct
import subprocess
import tempfile
import unittest

STAMP = os.environ.get("ORVO_STAMP", "orvo_stamp")
PE_OFFSET = 0x40
OPTIONAL = PE_OFFSET + 24
CHECKSUM = OPTIONAL + 64
SECURITY = OPTIONAL + 96 + 4 * 8


def make_pe(certificate=None, checksum=0, tail=b"", pad=True):
    """A PE32 header with 16 data directories and no sections; optionally a certificate table."""
    image = bytearray(0x200)
    image[0:2] = b"MZ"
    struct.pack_into("<I", image, 0x3C, PE_OFFSET)
    image[PE_OFFSET:PE_OFFSET + 4] = b"PE\0\0"
    struct.pack_into("<HHIIIHH", image, PE_OFFSET + 4, 0x14C, 0, 0, 0, 0, 224, 0x102)
    struct.pack_into("<H", image, OPTIONAL, 0x10B)
    struct.pack_into("<I", image, CHECKSUM, checksum)
    struct.pack_into("<I", image, OPTIONAL + 92, 16)
    if certificate is not None:
        entry = struct.pack("<IHH", 8 + len(certificate), 0x0200, 2) + certificate
        if pad:
            entry += b"\0" * (-len(entry) % 8)
        struct.pack_into("<II", image, SECURITY, len(image), len(entry))
        image += entry
    return bytes(image + tail)


def block_bytes(text):
    data = text.encode() + b"\0"
    data += b"\0" * (-(len(data) + 40) % 8)
    return data + struct.pack("<HI", 0x0EF4, len(data)) + hashlib.md5(data).hexdigest().upper().encode() + b"\0\1"


def pe_checksum(image):
    total = 0
    padded = bytearray(image) + b"\0" * (len(image) % 2)
    padded[CHECKSUM:CHECKSUM + 4] = b"\0\0\0\0"
    for (word,) in struct.iter_unpack("<H", padded):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return ((total & 0xFFFF) + (total >> 16)) + len(image)


class StampToolTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name, content=None):
        p = os.path.join(self.dir.name, name)
        if content is not None:
            with open(p, "wb") as f:
                f.write(content if isinstance(content, bytes) else content.encode())
        return p

    def run_tool(self, *args):
        return subprocess.run([STAMP, *args], capture_output=True, text=True)

    def stamp(self, source, *values):
        out = self.path("out.exe")
        result = self.run_tool("stamp", source, out, *values)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(out, "rb") as f:
            return out, f.read()

    def test_unsigned_file_gets_the_block_appended(self):
        original = make_pe(tail=b"overlay")
        out, stamped = self.stamp(self.path("in.exe", original), "supplyid=1234", "title=Hi there", "installMarket=false")
        self.assertEqual(stamped, original + block_bytes('{"supplyid":1234,"title":"Hi there","installMarket":false}'))

    def test_signed_file_keeps_a_well_formed_certificate_table(self):
        original = make_pe(certificate=b"\x30\x03\x02\x01\x05", checksum=1)
        out, stamped = self.stamp(self.path("in.exe", original), "--json",
                                  self.path("v.json", '{"buildid": 56, "gameName": "\u738b\u8005\u8363\u8000"}'))
        block = block_bytes('{"buildid":56,"gameName":"\u738b\u8005\u8363\u8000"}')
        self.assertEqual(stamped[len(original):], block)
        self.assertEqual(len(block) % 8, 0)
        offset, size = struct.unpack_from("<II", stamped, SECURITY)
        self.assertEqual((offset, size), (len(original) - 16, 16 + len(block)))
        self.assertEqual(struct.unpack_from("<I", stamped, offset)[0], size)  # the entry takes in the block
        self.assertEqual(struct.unpack_from("<I", stamped, CHECKSUM)[0], pe_checksum(stamped))
        # The header is otherwise untouched.
        self.assertEqual(stamped[:SECURITY], original[:CHECKSUM] + stamped[CHECKSUM:CHECKSUM + 4] +
                         original[CHECKSUM + 4:SECURITY])

    def test_unpadded_last_certificate_entry_takes_in_the_block(self):
        # A table may end with an entry whose length is no multiple of 8 and that has no padding.
        original = make_pe(certificate=b"\x30\x03\x02\x01\x05", pad=False)
        out, stamped = self.stamp(self.path("in.exe", original), "supplyid=5")
        offset, size = struct.unpack_from("<II", stamped, SECURITY)
        self.assertEqual((offset, size), (len(original) - 13, len(stamped) - offset))
        self.assertEqual(struct.unpack_from("<I", stamped, offset)[0], size)

    def test_stamping_again_chains_a_newer_block(self):
        first, _ = self.stamp(self.path("in.exe", make_pe(certificate=b"\x30\x00")), "supplyid=1", "area=old")
        os.rename(first, self.path("first.exe"))
        second, stamped = self.stamp(self.path("first.exe"), "supplyid=2")
        offset, size = struct.unpack_from("<II", stamped, SECURITY)
        self.assertEqual(offset + size, len(stamped))
        shown = self.run_tool("show", second)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        lines = shown.stdout.splitlines()
        self.assertIn("  supplyid: 2", lines)
        self.assertIn('  area: "old"', lines)
        self.assertLess(lines.index('      {"supplyid":1,"area":"old"}'), lines.index('      {"supplyid":2}'))
        self.assertIn("blocks in the order they are applied (2):", lines)

    def test_show_reports_what_the_program_would_do(self):
        damaged = bytearray(block_bytes('{"supplyid":3}'))
        damaged[15] = ord("x")  # a padding byte
        cases = [
            (make_pe(), "check magic failed or length is zero", "  supplyid: 0"),
            (make_pe() + bytes(damaged), "extern data md5 is not equal to header md5", "  supplyid: 0"),
            (make_pe() + block_bytes('{"supplyid":"12","buildid":9}'), "applying stopped:", "  buildid: 9"),
            (make_pe() + block_bytes('{"pkgName":"..\\\\evil"}'), "refused pkgName [..\\evil]", '  pkgName: ""'),
            (b"not a program at all" * 3, "not a PE image", "  installMarket: true"),
        ]
        for content, expected, value in cases:
            with self.subTest(expected=expected):
                shown = self.run_tool("show", self.path("s.exe", content))
                self.assertEqual(shown.returncode, 0, shown.stderr)
                self.assertIn(expected, shown.stdout)
                self.assertIn(value, shown.stdout.splitlines())

    def test_refusals(self):
        pe = self.path("pe.exe", make_pe())
        cases = [
            ("not a PE image", [self.path("text.exe", "MZ but nothing else"), "supplyid=1"]),
            ("certificate table does not end the file",
             [self.path("tail.exe", make_pe(certificate=b"\x30\x00", tail=b"junk")), "supplyid=1"]),
            ("must be an object", [pe, "--json", self.path("a.json", "[1, 2]")]),
            ("not valid JSON", [pe, "--json", self.path("b.json", '{"supplyid": 1,}')]),
            ('unknown key "supplyId"', [pe, "--json", self.path("c.json", '{"supplyId": 1}')]),
            ('unknown key "colour"', [pe, "colour=red"]),
            ('"supplyid" must be an integer or a boolean', [pe, "--json", self.path("d.json", '{"supplyid": "123"}')]),
            ('"buildid" must be an integer', [pe, "--json", self.path("e.json", '{"buildid": true}')]),
            ('"installMarket" must be true or false', [pe, "--json", self.path("f.json", '{"installMarket": 0}')]),
            ('"title" must be a string', [pe, "--json", self.path("g.json", '{"title": 5}')]),
            ('"supplyid" must lie in 0..4294967295', [pe, "supplyid=-1"]),
            ('"supplyid" must lie in 0..4294967295', [pe, "supplyid=4294967296"]),
            ('"buildid" must be an integer', [pe, "buildid=12abc"]),
            ('"installUI" must be true or false', [pe, "installUI=yes"]),
            ('"pkgName" must be a plain file name', [pe, "pkgName=..\\..\\Windows"]),
            ('"gameName" must be a plain file name', [pe, "gameName=a/b"]),
            ('"area" given twice', [pe, "area=a", "area=b"]),
            # Arguments are raw bytes; "\udcff" reaches the tool as the lone byte 0xFF.
            ('"title" must be UTF-8 text', [pe, "title=\udcff"]),
            ('"pkgName" must be UTF-8 text', [pe, "pkgName=gam\udcad.apk"]),
            ("expected key=value", [pe, "supplyid"]),
        ]
        for expected, args in cases:
            with self.subTest(expected=expected):
                out = self.path("refused.exe")
                result = self.run_tool("stamp", args[0], out, *args[1:])
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(expected, result.stderr)
                self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    unittest.main()
