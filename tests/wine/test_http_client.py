"""The HTTP client under Wine against local servers with faults.

Scheme: this file starts the servers (tests/servers/, in this process, on 127.0.0.1 with ephemeral
ports) and runs tests/fakes/http_probe.cpp under Wine once per case; the probe drives HttpGetText,
HttpGetFile or a POST and prints one JSON object. The HTTPS certificates come from
tests/servers/make-test-ca, which this file runs (it is quick when they exist) so the test CA is
trusted by the host store that Wine's WinHTTP checks against.
"""
import hashlib
import json
import os
import pathlib
import shutil
import socket
import struct
import subprocess
import sys
import unittest
import urllib.parse

import winebed

SERVERS = winebed.SOURCE_DIR / "tests" / "servers"
sys.path.insert(0, str(SERVERS))
import forward_proxy  # noqa: E402
import https_server  # noqa: E402

CA_DIR = pathlib.Path(os.environ.get("ORVO_TEST_CA_DIR", winebed.BUILD_DIR.parent / "test-ca"))
DOWNLOADS = "orvo-http"
CANCELLED = 12017
INCOMPLETE_HTML = 13
INTERNET_SETTINGS = r"Software\Microsoft\Windows\CurrentVersion\Internet Settings"


def tls(name):
    return (str(CA_DIR / f"{name}.pem"), str(CA_DIR / f"{name}.key"))


class Servers:
    """Everything a case may talk to; started once for the file."""

    def __init__(self):
        subprocess.run([str(SERVERS / "make-test-ca"), str(CA_DIR)], check=True, capture_output=True)
        self.good = https_server.FaultServer(tls("server")).start()
        self.wrong_name = https_server.FaultServer(tls("wrongname")).start()
        self.self_signed = https_server.FaultServer(tls("selfsigned")).start()
        self.plain = https_server.FaultServer(None).start()

    def stop(self):
        for server in (self.good, self.wrong_name, self.self_signed, self.plain):
            server.stop()


servers = None


def setUpModule():
    global servers
    servers = Servers()


def tearDownModule():
    servers.stop()


def probe(*args, program="http_probe.exe", timeout=180):
    exe = winebed.stage_program(program)
    code, out, err = winebed.run(exe, [str(a) for a in args], timeout=timeout)
    lines = [line for line in out.splitlines() if line.startswith("{")]
    if not lines:
        raise AssertionError(f"{program} {args} printed no result (exit {code}): {out} {err}")
    return json.loads(lines[-1])


def text_of(result):
    return bytes.fromhex(result["body_hex"]).decode("utf-8")


class Downloads:
    """The download folder inside the prefix: C:\\orvo-http."""

    def __init__(self):
        self.folder = winebed.drive_c() / DOWNLOADS
        shutil.rmtree(self.folder, ignore_errors=True)
        self.folder.mkdir(parents=True)

    def path(self, name):
        return self.folder / name

    @staticmethod
    def windows(name):
        return f"C:\\{DOWNLOADS}\\{name}"


class TextTest(unittest.TestCase):
    def setUp(self):
        servers.good.reset()

    def test_bodies_are_decoded_by_their_charset(self):
        acp = probe("text", servers.good.url("/empty"))["acp"]
        cases = [
            # (path, preset charset, expected text)
            ("/charset/gbk", "", https_server.CHINESE),  # not UTF-8 and not the ANSI code page either
            ("/charset/big5?text=" + urllib.parse.quote("繁體"), "", "繁體"),
            ("/charset/utf-8", "", https_server.CHINESE),
            ("/quoted-charset", "", https_server.CHINESE),  # Charset="UTF-8"
            ("/invalid-utf8", "", b"caf\xe9 cr\xe8me".decode(f"cp{acp}")),  # says utf-8, is not: ANSI code page
            ("/status/404", "utf-8", "<html><body><h1>404</h1></body></html>"),
        ]
        for path, charset, expected in cases:
            with self.subTest(path=path):
                result = probe("text", servers.good.url(path), charset)
                self.assertTrue(result["ok"], result)
                self.assertEqual(text_of(result), expected)
        self.assertEqual(probe("text", servers.good.url("/status/404"))["status"], 404)

    def test_plain_http_works_without_tls(self):
        result = probe("text", servers.plain.url("/charset/utf-8"))
        self.assertTrue(result["ok"], result)
        self.assertEqual(text_of(result), https_server.CHINESE)

    def test_post_delivers_body_and_headers(self):
        result = probe("post", servers.good.url("/echo?retflag=json"), '{"a":"中"}', "application/json")
        self.assertTrue(result["ok"], result)
        self.assertEqual(result["status"], 200)
        echo = json.loads(text_of(result))
        self.assertEqual(echo["body"], '{"a":"中"}')
        self.assertEqual(echo["content_type"], "application/json")
        self.assertEqual(echo["content_length"], [str(len('{"a":"中"}'.encode()))])
        method, _, headers = servers.good.requests[-1]
        self.assertEqual(method, "POST")
        self.assertEqual(headers.get("User-Agent"), "OrvoDownloader")

    def test_cut_off_page_is_fetched_again_three_times_at_most(self):
        result = probe("text", servers.good.url("/cut-html?times=2"))
        self.assertTrue(result["ok"], result)
        self.assertTrue(text_of(result).endswith("</html>"))
        self.assertEqual(servers.good.hits["/cut-html?times=2"], 3)

        result = probe("text", servers.good.url("/cut-html?times=3"))
        self.assertFalse(result["ok"], result)
        self.assertEqual(result["error"], INCOMPLETE_HTML)
        self.assertEqual(servers.good.hits["/cut-html?times=3"], 3)

    def test_certificates_are_checked_unless_the_build_says_otherwise(self):
        for server in (servers.wrong_name, servers.self_signed):
            url = server.url("/charset/utf-8")
            refused = probe("text", url)
            self.assertFalse(refused["ok"], refused)
            self.assertNotEqual(refused["error"], 0)
            self.assertFalse(server.requests, "no request may reach a server that failed the check")
            accepted = probe("text", url, "--accept-any-certificate")
            self.assertTrue(accepted["ok"], accepted)
            self.assertEqual(text_of(accepted), https_server.CHINESE)
        self.assertTrue(probe("text", servers.good.url("/charset/utf-8"))["ok"])


class FileTest(unittest.TestCase):
    SIZE = 3 * 1024 * 1024 + 12345

    def setUp(self):
        servers.good.reset()
        self.downloads = Downloads()

    def fetch(self, path, name="pkg.bin", *options):
        return probe("file", servers.good.url(path), Downloads.windows(name), *options)

    def assert_exact(self, name, size):
        data = self.downloads.path(name).read_bytes()
        self.assertEqual(len(data), size)
        self.assertEqual(hashlib.md5(data).hexdigest(), https_server.blob_md5(size))
        self.assertFalse(self.downloads.path(name + ".part").exists())

    def ranges_asked(self):
        return [h.get("Range") for m, p, h in servers.good.requests]

    def leave_part(self, name, data, path, validator=None):
        """A part as an interrupted run leaves it, with the record of what it belongs to."""
        self.downloads.path(name + ".part").write_bytes(data)
        size = int(urllib.parse.parse_qs(urllib.parse.urlsplit(path).query)["size"][0])
        validator = validator or f'"blob-{size}"'
        self.downloads.path(name + ".part.info").write_text(
            f"orvo-part 1\nurl {servers.good.url(path)}\nmd5 \nvalidator {validator}\n", newline="")

    def test_download_is_exact_with_progress(self):
        for lower in ("0", "1"):  # "content-length" in lower case still gives progress
            with self.subTest(lower=lower):
                result = self.fetch(f"/blob/a?size={self.SIZE}&lower={lower}", f"a{lower}.bin")
                self.assertTrue(result["ok"], result)
                self.assertEqual(result["status"], 200)
                self.assert_exact(f"a{lower}.bin", self.SIZE)
                self.assertGreater(result["progress_count"], 2)
                self.assertEqual(result["progress_first"], 0)
                self.assertEqual(result["progress_last"], 100)
                self.assertTrue(result["progress_monotonic"])

    def test_slow_window_loses_no_byte(self):
        # Each report takes a while: the reads run ahead until every buffer is full and then wait.
        for name, extra in (("k0", ""), ("k1", "&ranges=1&drop_at=1500000&drop_times=1")):
            with self.subTest(name=name):
                servers.good.reset()
                result = self.fetch(f"/blob/{name}?size={self.SIZE}{extra}", f"{name}.bin", "--progress-sleep-ms", "20")
                self.assertTrue(result["ok"], result)
                self.assert_exact(f"{name}.bin", self.SIZE)
                self.assertTrue(result["progress_monotonic"])

    def test_empty_body_is_no_download(self):
        result = self.fetch("/empty", "empty.bin")
        self.assertFalse(result["ok"], result)
        self.assertEqual(result["status"], 200)
        self.assertEqual(list(self.downloads.folder.iterdir()), [])

    def test_dropped_connection_is_resumed(self):
        cases = [
            # (ranges honoured, Range of the second request)
            ("1", "bytes=1500000-"),
            ("0", "bytes=1500000-"),  # asked, ignored: the 200 starts the file over
            ("1&etag=none", None),     # nothing to check a continuation against: all of it again
        ]
        for ranges, second in cases:
            with self.subTest(ranges=ranges):
                servers.good.reset()
                path = f"/blob/d?size={self.SIZE}&ranges={ranges}&drop_at=1500000&drop_times=1"
                result = self.fetch(path, f"d{ranges[0]}{len(ranges)}.bin")
                self.assertTrue(result["ok"], result)
                self.assert_exact(f"d{ranges[0]}{len(ranges)}.bin", self.SIZE)
                self.assertEqual(self.ranges_asked(), [None, second])
                self.assertEqual(result["status"], 206 if ranges == "1" else 200)
                self.assertEqual(result["progress_last"], 100)
                if ranges == "1":
                    self.assertEqual(servers.good.requests[-1][2].get("If-Range"), f'"blob-{self.SIZE}"')
                    self.assertTrue(result["progress_monotonic"])

    def test_part_left_by_an_earlier_run_is_continued_only_when_its_record_matches(self):
        have = 2_000_000
        path = f"/blob/r?size={self.SIZE}"
        self.leave_part("r.bin", https_server.blob_slice(0, have), path)
        result = self.fetch(path, "r.bin")
        self.assertTrue(result["ok"], result)
        self.assert_exact("r.bin", self.SIZE)
        self.assertFalse(self.downloads.path("r.bin.part.info").exists())
        self.assertEqual(self.ranges_asked(), [f"bytes={have}-"])
        self.assertEqual(servers.good.requests[-1][2].get("If-Range"), f'"blob-{self.SIZE}"')
        self.assertAlmostEqual(result["progress_first"], have * 100 / self.SIZE, places=2)

        # A part the server cannot continue (it is already whole): dropped, fetched again whole.
        path = f"/blob/w?size={self.SIZE}"
        self.leave_part("w.bin", https_server.blob_slice(0, self.SIZE), path)
        result = self.fetch(path, "w.bin")
        self.assertTrue(result["ok"], result)
        self.assert_exact("w.bin", self.SIZE)
        self.assertEqual(self.ranges_asked()[-2:], [f"bytes={self.SIZE}-", None])

        # Parts that belong to another file, or to nobody knows which, are discarded before asking;
        # a record whose validator the server no longer has gets the whole file (If-Range).
        garbage = b"\xee" * have
        path = f"/blob/x?size={self.SIZE}"
        record = self.downloads.path("x.bin.part.info")
        cases = [
            ("no record", lambda: self.downloads.path("x.bin.part").write_bytes(garbage), None),
            ("another address", lambda: self.leave_part("x.bin", garbage, f"/blob/y?size={self.SIZE}"), None),
            ("oversized record", lambda: (self.leave_part("x.bin", garbage, path),
                                          record.write_bytes(record.read_bytes() + b"#" * 5000)), None),
            ("validator changed", lambda: self.leave_part("x.bin", garbage, path, '"an-older-one"'),
             f"bytes={have}-"),
        ]
        for name, leave, asked in cases:
            with self.subTest(name):
                servers.good.reset()
                leave()
                result = self.fetch(path, "x.bin")
                self.assertTrue(result["ok"], result)
                self.assertEqual(result["status"], 200)
                self.assert_exact("x.bin", self.SIZE)
                self.assertEqual(self.ranges_asked(), [asked])

    def test_error_page_is_saved_and_the_part_kept(self):
        self.downloads.path("e.bin.part").write_bytes(b"x" * 1000)
        self.downloads.path("e.bin.part.info").write_text(
            f"orvo-part 1\nurl {servers.good.url('/status/503')}\nmd5 \nvalidator \"e\"\n", newline="")
        result = self.fetch("/status/503", "e.bin")
        self.assertTrue(result["ok"], result)  # received: the caller's MD5 check judges it
        self.assertEqual(result["status"], 503)
        self.assertEqual(self.downloads.path("e.bin").read_bytes(), b"<html><body><h1>503</h1></body></html>")
        self.assertEqual(self.downloads.path("e.bin.part").read_bytes(), b"x" * 1000)

    def test_stalled_response_is_resumed_after_the_receive_timeout(self):
        path = f"/blob/s?size={self.SIZE}&stall_at=1000000&stall_times=1"
        result = self.fetch(path, "s.bin", "--receive-timeout-ms", "1500")
        self.assertTrue(result["ok"], result)
        self.assert_exact("s.bin", self.SIZE)
        first, second = self.ranges_asked()
        self.assertIsNone(first)
        self.assertRegex(second, r"^bytes=\d+-$")
        self.assertTrue(0 < int(second[6:-1]) <= 1000000, second)  # from what had arrived

    def test_cancel_returns_promptly_and_keeps_the_part(self):
        path = f"/blob/c?size={self.SIZE}&stall_at=1000000&stall_times=9"
        result = self.fetch(path, "c.bin", "--cancel-after-ms", "1500")
        self.assertFalse(result["ok"], result)
        self.assertEqual(result["error"], CANCELLED)
        self.assertGreaterEqual(result["cancel_to_return_ms"], 0)
        self.assertLess(result["cancel_to_return_ms"], 3000)  # not the 30 s of the receive timeout
        self.assertEqual(len(servers.good.requests), 1)
        self.assertEqual(self.downloads.path("c.bin.part").stat().st_size, 1000000)
        self.assertFalse(self.downloads.path("c.bin").exists())


class ProxyTest(unittest.TestCase):
    """The first send fails; the user's Internet Explorer proxy gets the request through."""

    def setUp(self):
        # A loopback port nobody listens on: dialled directly it refuses, the proxy maps it to the server.
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            self.dead_port = s.getsockname()[1]
        self.proxy = forward_proxy.ForwardProxy(
            {f"localhost:{self.dead_port}": ("127.0.0.1", servers.good.port)}).start()
        self.set_ie_proxy(f"127.0.0.1:{self.proxy.port}")
        servers.good.reset()

    def tearDown(self):
        winebed.reg_delete("HKCU", INTERNET_SETTINGS + r"\Connections", view32=False)
        for name in ("ProxyEnable", "ProxyServer"):
            winebed.wine_cmd(["reg", "delete", f"HKEY_CURRENT_USER\\{INTERNET_SETTINGS}", "/v", name, "/f"])
        self.proxy.stop()

    @staticmethod
    def set_ie_proxy(server):
        # What the Internet Options dialog writes: the two plain values, and the connection settings blob
        # that WinHttpGetIEProxyConfigForCurrentUser reads (the only one Wine reads).
        winebed.reg_set("HKCU", INTERNET_SETTINGS, "ProxyEnable", "1", "REG_DWORD", view32=False)
        winebed.reg_set("HKCU", INTERNET_SETTINGS, "ProxyServer", server, view32=False)
        name = server.encode()
        flags = 0x1 | 0x2  # direct, and the named proxy
        blob = struct.pack("<III", 0x46, 1, flags) + struct.pack("<I", len(name)) + name
        blob += struct.pack("<I", 0) + struct.pack("<I", 0) + bytes(32)  # no bypass list, no script
        winebed.reg_set("HKCU", INTERNET_SETTINGS + r"\Connections", "DefaultConnectionSettings", blob.hex(),
                        "REG_BINARY", view32=False)

    def test_failed_first_send_goes_through_the_proxy(self):
        url = f"https://localhost:{self.dead_port}/charset/utf-8"
        result = probe("text", url)
        self.assertTrue(result["ok"], result)
        self.assertEqual(text_of(result), https_server.CHINESE)
        self.assertEqual(self.proxy.connects, [f"localhost:{self.dead_port}"])
        self.assertEqual(len(servers.good.requests), 1)

        # The certificate is still checked through the tunnel: it does not name 127.0.0.2.
        target = f"127.0.0.2:{self.dead_port}"
        self.proxy.routes[target] = ("127.0.0.1", servers.good.port)
        refused = probe("text", f"https://{target}/charset/utf-8")
        self.assertFalse(refused["ok"], refused)
        self.assertIn(target, self.proxy.connects)
        self.assertEqual(len(servers.good.requests), 1)


if __name__ == "__main__":
    unittest.main()
