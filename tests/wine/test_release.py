"""scripts/release end to end: a release of two channels builds in a tree of its own, signs, stamps and
verifies both copies, and each copy runs under Wine with its own channel values; placeholder settings and
a blown size budget are refused."""
import hashlib
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import configbed as cb
import winebed

RELEASE = winebed.SOURCE_DIR / "scripts" / "release"
# A tree of its own that later runs build on incrementally.
RELEASE_BUILD = winebed.BUILD_DIR / "release-test"
HOST_STAMP = pathlib.Path(os.environ.get("ORVO_STAMP", winebed.SOURCE_DIR / "build" / "host" / "tools" / "orvo_stamp"))

LOCAL_SETTINGS = {
    "ORVO_CATALOGUE_URL": "https://127.0.0.1:9/downloads/xml/compoment.xml",
    "ORVO_CATALOGUE_FALLBACK_URL": "https://127.0.0.1:9/open/qrx/xml/compoment.xml",
    "ORVO_REPORT_URL": "https://127.0.0.1:9/report/clientreport?retflag=json",
    "ORVO_REPORT_HOST": "127.0.0.1",
    "ORVO_REPORT_PORT": 9,
}
CHANNELS = [
    {"channel": "north", "output": "OrvoDownloader_7101.exe",
     "block": {"supplyid": 7101, "buildid": 31, "sourceid": "northKw", "bkgPngNumber": 2, "title": "North"}},
    {"output": "OrvoDownloader_7102.exe",
     "block": {"supplyid": 7102, "buildid": 32, "sourceid": "southKw", "pkgName": "com.corvane.south"}},
]


class ReleaseScriptTest(unittest.TestCase):
    def setUp(self):
        self.dir = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.dir, True)
        (self.dir / "channels.json").write_text("\n".join(json.dumps(c) for c in CHANNELS), encoding="utf-8")

    def release(self, settings, *extra):
        (self.dir / "settings.json").write_text(json.dumps(settings), encoding="utf-8")
        args = [sys.executable, str(RELEASE), "--settings", str(self.dir / "settings.json"),
                "--channels", str(self.dir / "channels.json"), "--out", str(self.dir / "out"),
                "--build-dir", str(RELEASE_BUILD), "--host-build-dir", str(winebed.BUILD_DIR / "release-test-host")]
        if HOST_STAMP.exists():
            args += ["--stamp-tool", str(HOST_STAMP)]
        return subprocess.run(args + list(extra), capture_output=True, text=True, timeout=1500)

    def test_placeholder_settings_are_refused_unless_a_test_release(self):
        result = self.release({"ORVO_REPORT_HOST": "dr.corvane.net"})
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("placeholders", result.stderr)
        self.assertIn("ORVO_CATALOGUE_URL names the reserved name download.corvane.example", result.stderr)
        self.assertNotIn("ORVO_REPORT_HOST", result.stderr)
        self.assertFalse((self.dir / "out").exists())

        result = self.release(dict(LOCAL_SETTINGS, ORVO_INSECURE_TLS=True))
        self.assertEqual(result.returncode, 1)
        self.assertIn("ORVO_REPORT_HOST names the local address 127.0.0.1", result.stderr)
        self.assertIn("ORVO_INSECURE_TLS accepts any server certificate", result.stderr)

    def test_two_channels_are_signed_stamped_verified_and_read_by_the_program(self):
        result = self.release(LOCAL_SETTINGS, "--test-release")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        print(result.stdout)
        size = re.search(r"size: (\d+) bytes", result.stdout)
        self.assertTrue(size, result.stdout)

        rows = [line.split() for line in result.stdout.splitlines() if re.search(r"\.exe\s+\d+\s+[0-9a-f]{64}", line)]
        self.assertEqual([row[0] for row in rows], ["north", "OrvoDownloader_7102"])
        cert = RELEASE_BUILD / "test-signer" / "test-signer.pem"
        for row, channel in zip(rows, CHANNELS):
            copy = pathlib.Path(row[1])
            self.assertEqual(copy, self.dir / "out" / channel["output"])
            data = copy.read_bytes()
            self.assertEqual([int(row[2]), row[3], row[4]], [len(data), hashlib.sha256(data).hexdigest(), "yes"])
            self.assertLessEqual(len(data), 1536 * 1024)
            verify = subprocess.run(["osslsigncode", "verify", "-CAfile", str(cert), "-in", str(copy)],
                                    capture_output=True, text=True)
            self.assertIn("Signature verification: ok", verify.stdout, verify.stdout + verify.stderr)

        # A changed byte in the signed part no longer verifies: the check above means something.
        tampered = self.dir / "tampered.exe"
        data = bytearray((self.dir / "out" / CHANNELS[0]["output"]).read_bytes())
        data[0x200] ^= 0xFF
        tampered.write_bytes(data)
        verify = subprocess.run(["osslsigncode", "verify", "-CAfile", str(cert), "-in", str(tampered)],
                                capture_output=True, text=True)
        self.assertNotEqual(verify.returncode, 0)

        # Each copy, as shipped, runs under Wine with its own channel values.
        winebed.reset_product_state()
        for channel in CHANNELS:
            block = channel["block"]
            exe = winebed.drive_c() / "orvo-release" / channel["output"]
            exe.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(self.dir / "out" / channel["output"], exe)
            lines = cb.block_lines(cb.config_lines(cb.run(exe)))
            self.assertRegex(lines[0], r"^Info find the inject data: 0x[0-9A-F]{8}$")
            self.assertEqual(lines[1:], ["Warn check magic failed or length is zero"] +
                             cb.summary(pkg=block.get("pkgName", ""), supply=block["supplyid"], build=block["buildid"],
                                        appid=block["sourceid"], background=block.get("bkgPngNumber", 0)))

        # The same build against a budget it exceeds: refused, with the size named.
        result = self.release(LOCAL_SETTINGS, "--test-release", "--size-budget", "100000")
        self.assertEqual(result.returncode, 1)
        self.assertIn("over the size budget", result.stderr)


if __name__ == "__main__":
    unittest.main()
