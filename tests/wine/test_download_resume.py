"""Resumed downloads against a real web server (Debian's nginx on loopback, tests/servers/nginx_server.py):
a ".part" continues only the file it was the beginning of. The HTTP client through http_probe.exe, then
the install pipeline through pipeline_probe.exe (tests/wine/pipelinebed.py)."""
import hashlib
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

import pipelinebed as bed_
import sample_catalogue
import winebed

sys.path.insert(0, str(winebed.SOURCE_DIR / "tests" / "servers"))
import nginx_server  # noqa: E402

CANCELLED = 12017
RATE = 1024 * 1024  # bytes per second under /slow/


def md5(data):
    return hashlib.md5(data).hexdigest()


def start_nginx():
    return nginx_server.NginxServer(str(bed_.CA_DIR / "server.pem"), str(bed_.CA_DIR / "server.key"),
                                    slow_rate=RATE).start()


def publish(server, name, data, mtime):
    """Puts a file on the server; the mtime keeps nginx's ETag (time and size) apart between versions."""
    path = server.root / name
    path.write_bytes(data)
    os.utime(path, (mtime, mtime))


class ClientResumeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        subprocess.run([str(winebed.SOURCE_DIR / "tests" / "servers" / "make-test-ca"), str(bed_.CA_DIR)],
                            check=True, stdout=subprocess.DEVNULL)
        cls.server = start_nginx()
        cls.probe = winebed.stage_program("http_probe.exe")

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        self.folder = winebed.drive_c() / "orvo-resume"
        shutil.rmtree(self.folder, ignore_errors=True)
        self.folder.mkdir(parents=True)

    def fetch(self, name, *options):
        code, out, err = winebed.run(self.probe, ["file", self.server.url("/slow/" + name), f"C:\\orvo-resume\\{name}",
                                                  *options], timeout=180)
        lines = [line for line in out.splitlines() if line.startswith("{")]
        self.assertTrue(lines, f"no result (exit {code}): {err}")
        return json.loads(lines[-1])

    def interrupt(self, name):
        result = self.fetch(name, "--cancel-after-ms", "1500")
        self.assertEqual(result["error"], CANCELLED, result)
        part = self.folder / (name + ".part")
        self.assertTrue(part.exists() and 0 < part.stat().st_size, "the interrupted download left a part")
        self.assertIn("\nvalidator \"", (self.folder / (name + ".part.info")).read_text())
        self.server.forget_requests()
        return part.stat().st_size

    def test_interrupted_download_continues_with_the_same_file_only(self):
        first = os.urandom(4 * RATE)
        publish(self.server, "p.bin", first, 1_700_000_000)
        have = self.interrupt("p.bin")
        result = self.fetch("p.bin")
        self.assertTrue(result["ok"], result)
        self.assertEqual(result["status"], 206)
        self.assertEqual(md5((self.folder / "p.bin").read_bytes()), md5(first), "exact bytes")
        self.assertEqual([p.name for p in self.folder.iterdir()], ["p.bin"], "part and record are gone")
        (asked,) = self.server.requests()
        etag = '"%x-%x"' % (1_700_000_000, len(first))
        self.assertEqual((asked["status"], asked["range"], asked["if_range"]), (206, f"bytes={have}-", etag))
        self.assertEqual(asked["bytes"], len(first) - have)

        # The file replaced on the server under the same address: nginx sees another ETag in If-Range and
        # sends the whole new file, which starts the part over.
        second = os.urandom(4 * RATE + 4096)
        publish(self.server, "q.bin", first, 1_700_000_000)
        have = self.interrupt("q.bin")
        publish(self.server, "q.bin", second, 1_700_000_100)
        result = self.fetch("q.bin")
        self.assertTrue(result["ok"], result)
        self.assertEqual(result["status"], 200)
        self.assertEqual(md5((self.folder / "q.bin").read_bytes()), md5(second))
        (asked,) = self.server.requests()
        self.assertEqual((asked["status"], asked["range"], asked["if_range"]), (200, f"bytes={have}-", etag))


class PackageResumeTest(unittest.TestCase):
    """The market package from nginx, interrupted by closing the window during its download."""

    @classmethod
    def setUpClass(cls):
        cls.bed = bed_.Bed()
        cls.server = start_nginx()
        cls.work = pathlib.Path(tempfile.mkdtemp(prefix="orvo-resume-"))
        build = lambda tag, padding: sample_catalogue.build_package(winebed.BIN_DIR, 7, cls.work / tag / "MercatoSetup.exe",
                                                                    padding, tag)
        cls.v1 = build("v1", 4 * RATE)
        cls.v2 = build("v2", 4 * RATE + 4096)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.bed.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def serve(self, package, mtime):
        publish(self.server, "MercatoSetup.exe", package["path"].read_bytes(), mtime)
        item = sample_catalogue.item_xml(package, self.server.url("/slow/MercatoSetup.exe"))
        self.bed.publish_catalogue(sample_catalogue.catalogue_xml([item]))

    def local_file(self):
        return bed_.temp_path() / self.v1["localaddpath"] / "MercatoSetup.exe"

    def interrupted_run(self):
        bed_.reset()
        self.serve(self.v1, 1_700_000_000)
        result = bed_.run_probe(self.bed, stopWhen="progress", stopAfterMs=1500)
        # Stopped during the download: the run keeps the stage it reached.
        self.assertEqual(result["installState"], 1, result)
        part = pathlib.Path(str(self.local_file()) + ".part")
        self.assertTrue(part.exists() and part.stat().st_size > 0)
        self.server.forget_requests()
        bed_.reset(keep_packages=True)
        return part

    def finished_run(self):
        result = bed_.run_probe(self.bed)
        self.assertEqual((result["installState"], result["errorCode"]), (10, 0), result)
        return result

    def downloads(self, result):
        return [(e[0], e[2]) for e in result["events"] if e[0] in (201, 202, 203)]

    def test_resumed_replaced_and_damaged_parts(self):
        with self.subTest("resumed"):
            have = self.interrupted_run().stat().st_size
            result = self.finished_run()
            self.assertEqual(self.downloads(result), [(201, 7), (203, 7)])
            self.assertEqual([(r["status"], r["range"]) for r in self.server.requests()], [(206, f"bytes={have}-")])
            self.assertEqual(md5(self.local_file().read_bytes()), self.v1["md5"])

        # The catalogue names a new package (new bytes, new hash): the part of the old one is discarded
        # before anything is asked, and the run succeeds at once.
        with self.subTest("replaced"):
            self.interrupted_run()
            self.serve(self.v2, 1_700_000_100)
            result = self.finished_run()
            self.assertEqual(self.downloads(result), [(201, 7), (203, 7)])
            self.assertEqual([(r["status"], r["range"]) for r in self.server.requests()], [(200, None)])
            self.assertEqual(md5(self.local_file().read_bytes()), self.v2["md5"])
            self.assertFalse(pathlib.Path(str(self.local_file()) + ".part.info").exists())

        # A part damaged on disk still matches its record: the continued file fails the MD5 check and is
        # fetched whole once more in the same run.
        with self.subTest("damaged"):
            part = self.interrupted_run()
            data = bytearray(part.read_bytes())
            data[len(data) // 2] ^= 0xFF
            part.write_bytes(bytes(data))
            result = self.finished_run()
            self.assertEqual(self.downloads(result), [(201, 7), (203, 7), (201, 7), (203, 7)])
            self.assertEqual([(r["status"], r["range"] is not None) for r in self.server.requests()],
                             [(206, True), (200, False)])
            self.assertEqual(md5(self.local_file().read_bytes()), self.v1["md5"])
            self.assertIn("md5 check failed after a resumed download", bed_.last_probe_log())


if __name__ == "__main__":
    unittest.main()
