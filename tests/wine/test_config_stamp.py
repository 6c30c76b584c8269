"""The stamping tool on the real, signed program: the signature still verifies after each block, and the
program reads the blocks the tool wrote."""
import json
import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

import configbed as cb
import winebed

STAMP = pathlib.Path(os.environ.get("ORVO_STAMP", winebed.SOURCE_DIR / "build" / "host" / "tools" / "orvo_stamp"))


class StampedProgramTest(unittest.TestCase):
    def setUp(self):
        self.assertTrue(STAMP.exists(), f"{STAMP} is missing: build the host tree first (or set ORVO_STAMP)")
        winebed.reset_product_state()
        self.dir = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.dir, True)

    def sh(self, *args):
        result = subprocess.run([str(a) for a in args], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, f"{args[0]}: {result.stdout}{result.stderr}")
        return result.stdout

    def verify(self, exe):
        return subprocess.run(["osslsigncode", "verify", "-CAfile", self.dir / "cert.pem", "-in", exe],
                              capture_output=True, text=True)

    def test_signed_program_stays_valid_and_reads_its_blocks(self):
        d = self.dir
        self.sh("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                "/CN=Throwaway Channel Signer", "-keyout", d / "key.pem", "-out", d / "cert.pem")
        self.sh("osslsigncode", "sign", "-certs", d / "cert.pem", "-key", d / "key.pem",
                "-in", winebed.BIN_DIR / "OrvoDownloader.exe", "-out", d / "signed.exe")
        self.assertEqual(self.verify(d / "signed.exe").returncode, 0)

        (d / "channel.json").write_text(json.dumps({"supplyid": 4321, "sourceid": "stampKw", "buildid": 77,
                                                    "gameName": "\u738b\u8005\u8363\u8000", "title": "Tag"}),
                                        encoding="utf-8")
        self.sh(STAMP, "stamp", d / "signed.exe", d / "one.exe", "--json", d / "channel.json")
        self.sh(STAMP, "stamp", d / "one.exe", d / "two.exe", "supplyid=4322", "bkgPngNumber=3")
        for exe in ("one.exe", "two.exe"):
            result = self.verify(d / exe)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertIn("Signature verification: ok", result.stdout)
            self.assertNotIn("invalid PE checksum", result.stdout)

        shown = self.sh(STAMP, "show", d / "two.exe").splitlines()
        self.assertIn("blocks in the order they are applied (2):", shown)
        self.assertIn("  supplyid: 4322", shown)
        self.assertIn('  sourceid: "stampKw"', shown)

        exe = winebed.drive_c() / "orvo-test" / "OrvoSigned.exe"
        exe.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(d / "two.exe", exe)
        lines = cb.block_lines(cb.config_lines(cb.run(exe)))
        self.assertEqual(len(lines), 8, lines)
        self.assertRegex(lines[0], r"^Info find the inject data: 0x[0-9A-F]{8}$")
        self.assertRegex(lines[1], r"^Info find the inject data: 0x[0-9A-F]{8}$")
        self.assertEqual(lines[2:], ["Warn check magic failed or length is zero"] +
                         cb.summary(supply=4322, build=77, appid="stampKw", background=3))
        self.assertEqual(winebed.reg_value("HKCU", winebed.PRODUCT_KEY, "Keyword"), "stampKw")


if __name__ == "__main__":
    unittest.main()
