"""dr.dll under Wine, loaded by a stand-in for the program and delivering to the local report server."""
import json
import os
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

import winebed

SERVER = winebed.SOURCE_DIR / "tests" / "servers" / "report_tcp_server.py"
REPORT_SERVICE = 6949


def build_setting(name):
    """A deployment setting from the build's CMake cache."""
    text = (winebed.BUILD_DIR / "CMakeCache.txt").read_text()
    match = re.search(rf"^{name}:[A-Z]+=(.*)$", text, re.M)
    if not match:
        raise AssertionError(f"{name} missing from the build's cache")
    return match.group(1)


def settings_file():
    return winebed.drive_c() / "ProgramData" / "Application Data" / "Corvane" / "Halvey" / "dr.ini"


class ReportServer:
    """The local report service with a script of responses; received packets are read from its log."""

    def __init__(self, respond="ok", also=()):
        self.dir = pathlib.Path(tempfile.mkdtemp(prefix="drsrv-"))
        self.log = self.dir / "received.jsonl"
        port_file = self.dir / "port"
        args = [sys.executable, str(SERVER), "--key", build_setting("ORVO_REPORT_TEA_KEY"), "--log", str(self.log),
                "--port-file", str(port_file), "--respond", respond, "--lifetime", "300"]
        for address in also:
            args += ["--also", address]
        self.proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not winebed.wait_until(port_file.exists, timeout=10):
            self.close()
            raise AssertionError("the report server did not start")
        self.port = int(port_file.read_text())

    def received(self):
        if not self.log.exists():
            return []
        return [json.loads(line) for line in self.log.read_text().splitlines() if line.strip()]

    def wait_for(self, count, timeout=30):
        winebed.wait_until(lambda: len(self.received()) >= count, timeout=timeout)
        got = self.received()
        if len(got) < count:
            raise AssertionError(f"the server received {len(got)} packets, expected {count}")
        return got

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=10)
        shutil.rmtree(self.dir, ignore_errors=True)


class DrClient:
    """The stand-in program: one command a line, one answer a line."""

    def __init__(self):
        exe = winebed.stage_program("dr_client.exe", folder="orvo-drtest")
        dll = winebed.stage_program("dr.dll", folder="orvo-drtest")
        winebed.ensure_prefix()
        self.proc = subprocess.Popen(["wine", str(exe)], env=winebed.wine_env(), cwd=str(winebed.drive_c()),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     text=True, bufsize=1)
        self.ask("load " + winebed.to_windows_path(dll), expect="load 1")

    def ask(self, command, expect=None):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline().strip()
        if expect is not None and answer != expect:
            raise AssertionError(f"{command!r} answered {answer!r}, expected {expect!r}")
        return answer

    def close(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.write("quit\n")
                self.proc.stdin.close()
                self.proc.wait(timeout=30)
            except (OSError, subprocess.TimeoutExpired):
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()
        if not self.proc.stdin.closed:
            self.proc.stdin.close()


class DrDllTest(unittest.TestCase):
    def setUp(self):
        winebed.ensure_prefix()
        settings_file().unlink(missing_ok=True)
        self.server = None
        self.clients = []

    def tearDown(self):
        for client in self.clients:
            client.close()
        if self.server:
            self.server.close()

    def start(self, respond="ok", also=()):
        self.server = ReportServer(respond, also)
        client = DrClient()
        self.clients.append(client)
        return client

    def test_records_arrive_in_order_and_the_settings_file_carries_them_to_the_next_run(self):
        client = self.start()
        client.ask("init 1", "init")
        client.ask(f"target 127.0.0.1 {self.server.port}", "target")
        self.assertEqual(client.ask("last"), "last 0")
        client.ask("send 1 5", "send 5 0")
        got = self.server.wait_for(5)
        self.assertEqual([p.get("error") for p in got], [None] * 5)
        self.assertEqual([p["report_records"][0]["ireserve1"] for p in got], [1, 2, 3, 4, 5])
        for p in got:
            self.assertEqual((p["magic"], p["version"], p["service"]), (0xD85C, 1, REPORT_SERVICE))
            self.assertEqual(p["length"], 18 + p["enciphered_size"])
            self.assertEqual(p["enciphered_size"] % 8, 0)
            self.assertEqual(p["header_record"]["identity"], "00112233445566778899aabbccddeeff")
            self.assertEqual(p["header_record"]["os_build"], 7601)
            self.assertEqual(p["report_records"][0]["step"], 100)
            self.assertEqual(p["report_records"][0]["strreserve0"], "test-channel")
        self.assertEqual(len({p["peer"] for p in got}), 1)

        last = int(winebed.wait_until(lambda: (a := client.ask("last")) != "last 0" and a, timeout=10).split()[1])
        self.assertLessEqual(abs(last - time.time()), 60)
        elapsed = int(client.ask("uninit 10000").split()[1])
        self.assertLess(elapsed, 2000)

        text = settings_file().read_bytes().decode("ascii")
        self.assertIn("domain_name_0 = 127.0.0.1\r\n", text)
        self.assertIn("127.0.0.1 = 127.0.0.1, \r\n", text)
        self.assertIn(f"c_{REPORT_SERVICE % 256} = {last}\r\n", text)
        client.close()

        # The next run reads the time back before it has delivered anything (only times already past
        # are taken: wait for the second to turn).
        winebed.wait_until(lambda: time.time() >= last + 1.05, timeout=5)
        again = DrClient()
        self.clients.append(again)
        again.ask("init 1", "init")
        again.ask(f"target 127.0.0.1 {self.server.port}", "target")
        self.assertEqual(again.ask("last"), f"last {last}")
        again.ask("uninit 10000")

    def test_status_two_sends_the_next_packet_to_the_address_in_the_response(self):
        client = self.start(respond="move:127.0.0.4,ok", also=["127.0.0.4"])
        client.ask("init 0", "init")
        client.ask(f"target 127.0.0.1 {self.server.port}", "target")
        client.ask("send 1 2", "send 2 0")
        got = self.server.wait_for(2)
        self.assertEqual([(p["local"], p["report_records"][0]["ireserve1"]) for p in got],
                         [("127.0.0.1", 1), ("127.0.0.4", 2)])
        client.ask("uninit 10000")
        self.assertFalse(settings_file().exists(), "flag 0 keeps no settings file")

    def test_uninit_during_a_wait_returns_at_once(self):
        # A response with the wrong magic is a failed read: the sender pauses 10 s before the next address.
        client = self.start(respond="badmagic")
        client.ask("init 1", "init")
        client.ask(f"target 127.0.0.1 {self.server.port}", "target")
        client.ask("send 1 1", "send 1 0")
        self.server.wait_for(1)
        time.sleep(0.5)
        elapsed = int(client.ask("uninit 10000").split()[1])
        self.assertLess(elapsed, 2000)
        self.assertEqual(len(self.server.received()), 1, "the packet was not sent again")
        self.assertEqual(client.ask("last"), "last 0", "no client after the last UnInit")

    def test_thousand_and_first_waiting_packet_is_refused_and_uninit_interrupts_a_read(self):
        client = self.start(respond="silent")
        client.ask("init 0", "init")
        client.ask(f"target 127.0.0.1 {self.server.port}", "target")
        client.ask("send 0 1", "send 1 0")
        self.server.wait_for(1)  # the sender is now waiting for an answer that does not come
        self.assertEqual(client.ask("send 1 1001"), "send 1000 1")
        elapsed = int(client.ask("uninit 10000").split()[1])
        self.assertLess(elapsed, 2000)

    def test_uninit_that_times_out_leaves_the_thread_its_module(self):
        # UnInit(0) gives up on the sender at once; the program then unloads the component while the
        # thread may still be finishing. The process must go on unharmed and the component load again.
        client = self.start(respond="silent")
        client.ask("init 0", "init")
        client.ask(f"target 127.0.0.1 {self.server.port}", "target")
        client.ask("send 1 1", "send 1 0")
        self.server.wait_for(1)
        client.ask("uninit 0")
        client.ask("unload", "unload")
        client.ask("load " + winebed.to_windows_path(winebed.drive_c() / "orvo-drtest" / "dr.dll"), "load 1")
        client.ask("init 0", "init")
        client.ask(f"target 127.0.0.1 {self.server.port}", "target")
        client.ask("send 2 1", "send 1 0")
        self.assertEqual([p["report_records"][0]["ireserve1"] for p in self.server.wait_for(2)], [1, 2])
        self.assertLess(int(client.ask("uninit 10000").split()[1]), 2000)
        client.ask("unload", "unload")
        client.proc.stdin.write("quit\n")
        client.proc.stdin.flush()
        self.assertEqual(client.proc.wait(timeout=30), 0)

    def test_version_resource_is_at_least_the_accepted_version(self):
        data = (winebed.BIN_DIR / "dr.dll").read_bytes()
        at = data.find(bytes.fromhex("bd04effe"))  # VS_FIXEDFILEINFO signature
        self.assertGreater(at, 0)
        ms, ls = struct.unpack_from("<II", data, at + 8)
        version = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
        self.assertGreaterEqual(version, (6, 4, 1782, 202))

    def test_guid_is_computed_once_and_stable(self):
        client = self.start()
        answer = client.ask("guid").split()
        self.assertEqual(answer[1], "1")
        self.assertRegex(answer[2], r"^[0-9a-f]{32}$")
        self.assertNotEqual(answer[2], "0" * 32)
        self.assertEqual(answer[3], "1")
        client.close()
        again = DrClient()
        self.clients.append(again)
        self.assertEqual(again.ask("guid").split()[2], answer[2], "the same machine gives the same identity")


if __name__ == "__main__":
    unittest.main()
