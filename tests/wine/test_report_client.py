"""Usage reporting as the installer sets it up under Wine: the report component written from the
installer's resources to the user's application data, kept when it is this build's, loaded and shut down;
events delivered through it to the local TCP report service in order; and the HTTPS channel taking over
when the component cannot be used.

The report address is compiled in: the event tests need a tree built with the loopback settings that
scripts/test uses (cmake/loopback-settings.cmake), and are skipped in a tree that reports elsewhere.
"""
import datetime
import ipaddress
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

import winebed

SERVERS = winebed.SOURCE_DIR / "tests" / "servers"
sys.path.insert(0, str(SERVERS))
import report_server  # noqa: E402

CA_DIR = pathlib.Path(os.environ.get("ORVO_TEST_CA_DIR", winebed.BUILD_DIR.parent / "test-ca"))
REPORT_SERVICE = 6949
RELEASE_LINE = "dr.dll md5 is not equal or existed. release dr.dll to: "


def build_setting(name):
    """A deployment setting from the build's CMake cache."""
    text = (winebed.BUILD_DIR / "CMakeCache.txt").read_text()
    match = re.search(rf"^{name}:[A-Z]+=(.*)$", text, re.M)
    if not match:
        raise AssertionError(f"{name} missing from the build's cache")
    return match.group(1)


def is_loopback(host):
    try:
        return ipaddress.IPv4Address(host).is_loopback
    except ValueError:
        return False


REPORT_HOST = build_setting("ORVO_REPORT_HOST")
REPORT_PORT = int(build_setting("ORVO_REPORT_PORT"))
REPORT_URL = urllib.parse.urlsplit(build_setting("ORVO_REPORT_URL"))
LOOPBACK_BUILD = is_loopback(REPORT_HOST) and is_loopback(REPORT_URL.hostname or "")
NOT_LOOPBACK = (f"this tree reports to {REPORT_HOST}:{REPORT_PORT} and {REPORT_URL.netloc}; "
                "configure it with -C cmake/loopback-settings.cmake (scripts/test does)")

BUILT_COMPONENT = winebed.BIN_DIR / "dr.dll"


def component_folder():
    return winebed.local_appdata() / "Corvane" / "SollumAssistant" / "OrvoDownloader"


def component_path():
    return component_folder() / "dr.dll"


def settings_file():
    return winebed.drive_c() / "ProgramData" / "Application Data" / "Corvane" / "Halvey" / "dr.ini"


def older_version(data):
    """The component with the last part of its file version lowered by one."""
    at = data.find(b"\xbd\x04\xef\xfe")
    assert at >= 0, "no fixed version info"
    patched = bytearray(data)
    patched[at + 12] -= 1
    return bytes(patched)


def one_bit_off(data):
    return data[:-1] + bytes([data[-1] ^ 1])


def lines_with(text, words):
    return [line for line in text.splitlines() if words in line]


def wait_for_port(start, timeout=120):
    """Starts a server on the build's fixed port, waiting while another test run still holds it."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            return start()
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(1)


class TcpReportService:
    """tests/servers/report_tcp_server.py on the build's report port; received packets from its log."""

    def __init__(self):
        self.dir = pathlib.Path(tempfile.mkdtemp(prefix="rcsrv-"))
        self.log = self.dir / "received.jsonl"
        port_file = self.dir / "port"
        args = [sys.executable, str(SERVERS / "report_tcp_server.py"), "--key", build_setting("ORVO_REPORT_TEA_KEY"),
                "--log", str(self.log), "--port-file", str(port_file), "--listen", REPORT_HOST,
                "--port", str(REPORT_PORT), "--lifetime", "300"]
        deadline = time.monotonic() + 120
        while True:
            self.proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if winebed.wait_until(lambda: port_file.exists() or self.proc.poll() is not None, timeout=10) \
                    and port_file.exists():
                break
            self.proc.kill()
            self.proc.wait()
            if time.monotonic() > deadline:
                shutil.rmtree(self.dir, ignore_errors=True)
                raise AssertionError(f"the report service could not listen on port {REPORT_PORT}")
            time.sleep(1)  # the port is still taken by another run

    def received(self):
        if not self.log.exists():
            return []
        return [json.loads(line) for line in self.log.read_text().splitlines() if line.strip()]

    def wait_for(self, count, timeout=60):
        winebed.wait_until(lambda: len(self.received()) >= count, timeout=timeout)
        return self.received()

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=10)
        shutil.rmtree(self.dir, ignore_errors=True)


class ReportClientTestBase(unittest.TestCase):
    def setUp(self):
        winebed.reset_product_state()
        settings_file().unlink(missing_ok=True)
        self.exe = winebed.stage_program("OrvoDownloader.exe")
        self.holders = []
        self.addCleanup(self.release_holders)

    def run_installer(self):
        winebed.clear_run_logs()
        code, _, err = winebed.run(self.exe, timeout=180)
        self.assertEqual(code, 0, err)
        logs = winebed.run_logs("OrvoDownloader")
        self.assertEqual(len(logs), 1, logs)
        return winebed.read_log(logs[0])

    def hold_component(self):
        """Keeps the component file open without write or delete sharing, as another program might."""
        flag = winebed.drive_c() / "orvo-test" / f"release-{len(self.holders)}.flag"
        flag.unlink(missing_ok=True)
        holder = winebed.start(winebed.stage_program("hold_file.exe"),
                               [winebed.to_windows_path(component_path()), winebed.to_windows_path(flag)])
        self.assertEqual(holder.stdout.readline().strip(), b"holding")
        self.holders.append((holder, flag))

    def release_holders(self):
        for holder, flag in self.holders:
            flag.write_text("go")
            holder.communicate(timeout=60)
        self.holders = []


class ComponentOnDiskTest(ReportClientTestBase):
    def test_first_start_writes_the_component_and_a_good_copy_is_left_untouched(self):
        log = self.run_installer()
        path = component_path()
        self.assertEqual(path.read_bytes(), BUILT_COMPONENT.read_bytes(), "the resource holds the built component")
        released = lines_with(log, RELEASE_LINE)
        self.assertEqual(len(released), 1, log)
        self.assertRegex(released[0], r"\[Info\]\[Main\]\[init_data_report_win\.cpp\]\[InitDataReport@\d+\] ")
        self.assertTrue(released[0].endswith(RELEASE_LINE + winebed.to_windows_path(path)), released[0])
        self.assertEqual(lines_with(log, "[Error][Main]"), [])
        # The component was started with its settings kept (Init(1)) and shut down at the end (UnInit).
        self.assertTrue(settings_file().exists())

        # A second start finds this build's copy: not a byte is written, and it is still loaded.
        old = time.time() - 86400 * 30
        os.utime(path, (old, old))
        settings_file().unlink()
        log = self.run_installer()
        self.assertEqual(path.stat().st_mtime, old)
        self.assertEqual(lines_with(log, RELEASE_LINE), [])
        self.assertEqual(lines_with(log, "[Error][Main]"), [])
        self.assertTrue(settings_file().exists())

    def test_copy_that_is_not_this_builds_is_replaced(self):
        built = BUILT_COMPONENT.read_bytes()
        cases = {"one bit off": one_bit_off(built), "older version": older_version(built),
                 "cut short": built[:len(built) // 2], "empty": b""}
        for name, data in cases.items():
            with self.subTest(name):
                component_folder().mkdir(parents=True, exist_ok=True)
                component_path().write_bytes(data)
                settings_file().unlink(missing_ok=True)
                log = self.run_installer()
                self.assertEqual(component_path().read_bytes(), built)
                self.assertEqual(len(lines_with(log, RELEASE_LINE)), 1)
                self.assertEqual(lines_with(log, "[Error][Main]"), [])
                self.assertTrue(settings_file().exists())

    def test_copy_that_cannot_be_replaced_is_not_loaded(self):
        component_folder().mkdir(parents=True, exist_ok=True)
        foreign = one_bit_off(BUILT_COMPONENT.read_bytes())
        component_path().write_bytes(foreign)
        self.hold_component()
        log = self.run_installer()
        self.assertEqual(component_path().read_bytes(), foreign)
        path = re.escape(winebed.to_windows_path(component_path()))
        self.assertEqual(len(re.findall(rf"\[Error\]\[Main\].* release dr\.dll to {path} failed\. error code: 32\r?$",
                                        log, re.M)), 1, log)  # ERROR_SHARING_VIOLATION
        self.assertEqual(len(re.findall(rf"\[Error\]\[Main\].* check dr\.dll {path} md5 [0-9a-f]{{32}} failed\. "
                                        rf"error code: 577\r?$", log, re.M)), 1, log)  # ERROR_INVALID_IMAGE_HASH
        self.assertFalse(settings_file().exists(), "the foreign copy never ran")


@unittest.skipUnless(LOOPBACK_BUILD, NOT_LOOPBACK)
class ReportDeliveryTest(ReportClientTestBase):
    """The entry's reporting set-up and shut-down, driven by report_client_probe.exe with the installer's
    own embedded component, against the local report services."""

    def setUp(self):
        super().setUp()
        self.probe = winebed.stage_program("report_client_probe.exe")
        self.exe_arg = winebed.to_windows_path(self.exe)

    def start_probe(self, *args):
        winebed.ensure_prefix()
        return subprocess.Popen(["wine", str(self.probe), *args], env=winebed.wine_env(), cwd=str(winebed.drive_c()),
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

    def start_services(self):
        """The HTTPS report service on the build's report address and the TCP one on its report port."""
        subprocess.run([str(SERVERS / "make-test-ca"), str(CA_DIR)], check=True, stdout=subprocess.DEVNULL)
        events = pathlib.Path(tempfile.mkdtemp(prefix="rcsrv-")) / "events.jsonl"
        self.addCleanup(shutil.rmtree, events.parent, True)
        https = wait_for_port(lambda: report_server.ReportServer(
            str(CA_DIR / "server.pem"), str(CA_DIR / "server.key"), str(events), port=REPORT_URL.port).start())
        self.addCleanup(https.stop)
        self.https = https
        tcp = TcpReportService()
        self.addCleanup(tcp.close)
        return events, tcp

    def break_component(self):
        """A foreign dr.dll that the installer can neither replace nor use."""
        component_folder().mkdir(parents=True, exist_ok=True)
        component_path().write_bytes(one_bit_off(BUILT_COMPONENT.read_bytes()))
        self.hold_component()

    @staticmethod
    def damage_earlier_install():
        """An earlier installation whose folder has gone: the configuration raises event 3 at start."""
        winebed.reg_set("HKLM", winebed.PRODUCT_KEY + "\\7", "InstallPath", "C:\\orvo-gone\\market")

    def test_events_reach_the_tcp_service_in_order(self):
        service = TcpReportService()
        self.addCleanup(service.close)
        count = 60
        probe = self.start_probe(self.exe_arg, str(count), "wait")
        try:
            out = [probe.stdout.readline().strip() for _ in range(3)]
            received = service.wait_for(count)
        finally:
            probe.communicate(input="\n", timeout=120)  # now the probe shuts reporting down
        self.assertEqual(probe.returncode, 0)
        self.assertEqual(out[0], "path client", out)
        guid = out[1].split(" ", 1)[1]

        self.assertEqual(len(received), count)
        for i, packet in enumerate(received):
            self.assertNotIn("error", packet)
            self.assertNotIn("record_error", packet)
            self.assertEqual((packet["magic"], packet["version"], packet["service"], packet["reserved"]),
                             (0xD85C, 1, REPORT_SERVICE, [0, 0, 0]))
            self.assertEqual(len(packet["report_records"]), 1)
            record = packet["report_records"][0]
            self.assertEqual((record["type"], record["step"], record["ireserve1"], record["ireserve6"]),
                             (2, 100, 201, i), f"packet {i}")
            self.assertEqual((record["ireserve9"], record["strreserve0"]), (5, "probe"))
        header = received[0]["header_record"]
        self.assertTrue(all(p["header_record"] == header for p in received), "one header for the run")
        self.assertRegex(guid, r"^[0-9a-f]{32}$")
        # The probe hands the configuration's values over after start-up, before its first report.
        self.assertEqual((header["identity"], header["client_version"], header["supply_id"]),
                         (guid, 0x100000005, 4000123))
        # Wine reports Windows 7 SP1 (release build flags) on x86 or x64.
        self.assertEqual((header["os_major"], header["os_minor"], header["os_build"], header["os_build_flags"]),
                         (6, 1, 7601, 0xF000))
        self.assertIn(header["arch"], (0, 9))
        self.assertNotEqual(header["language"], 0)

        log = winebed.read_log(winebed.run_logs("report_client_probe")[-1])
        self.assertEqual(lines_with(log, "[Error][Main]"), [])
        settings = settings_file().read_bytes().decode("ascii")
        self.assertRegex(settings, rf"(^|\n)c_{REPORT_SERVICE % 256} = \d+\r\n")

    # The installer's last events (the window's 1003, silent mode's 1001) are raised just before the
    # entry shuts the component down: its UnInit must deliver what is still queued before it returns.
    # (Fifty events take the service far longer than the moment between the last report and the
    # shut-down, so this cannot pass by chance.)
    def test_events_raised_just_before_shut_down_still_arrive(self):
        service = TcpReportService()
        self.addCleanup(service.close)
        code, out, err = winebed.run(self.probe, [self.exe_arg, "50"], timeout=120)
        self.assertEqual(code, 0, err)
        self.assertIn("path client", out)
        received = service.wait_for(50, timeout=5)  # the probe has ended: anything still to come is late
        self.assertEqual([p["report_records"][0]["ireserve6"] for p in received], list(range(50)))

    def test_https_carries_the_events_when_the_component_cannot_be_used(self):
        events, tcp = self.start_services()
        self.break_component()
        code, out, err = winebed.run(self.probe, [self.exe_arg, "5"], timeout=180)
        self.assertEqual(code, 0, err)
        self.assertIn("path http", out)

        received = report_server.read_events(events)
        self.assertEqual(len(received), 5, received)
        self.assertTrue(all(e["verified"] for e in received), received)
        # Pool threads may deliver in any order.
        self.assertEqual(sorted(e["data"]["ireserve6"] for e in received), list(range(5)))
        self.assertEqual({(e["data"]["step"], e["data"]["ireserve1"], e["data"]["type"]) for e in received},
                         {(100, 201, 2)})
        self.assertEqual(tcp.received(), [])

    # --- the installer itself ---------------------------------------------------------------------------

    def test_installer_start_event_goes_over_https_when_the_component_cannot_be_used(self):
        events, tcp = self.start_services()
        self.break_component()
        self.damage_earlier_install()
        log = self.run_installer()
        received = report_server.read_events(events)
        # The stale install found at start, then the window going away (without a display it never
        # opens); pool threads may deliver them in any order.
        self.assertEqual(len(received), 2, received)
        self.assertTrue(all(e["verified"] for e in received), received)
        self.assertEqual(sorted((e["data"]["ireserve1"], e["data"]["step"], e["data"]["type"]) for e in received),
                         [(3, 100, 2), (1003, 100, 2)])
        self.assertEqual(tcp.received(), [])
        self.assertEqual(len(lines_with(log, "] check dr.dll ")), 1, log)

    def test_installer_ends_promptly_while_the_report_service_never_answers(self):
        events, _ = self.start_services()
        self.https.mode = "stall"
        self.break_component()
        self.damage_earlier_install()  # its event is under way from the start of the run
        started = time.monotonic()
        log = self.run_installer()
        run_seconds = time.monotonic() - started

        # Both events reached the service and were waiting for its answer when the run ended.
        self.assertEqual(sorted(e["data"]["ireserve1"] for e in report_server.read_events(events)), [3, 1003])
        failures = lines_with(log, "report data error")
        self.assertEqual(len(failures), 2, log)
        self.assertTrue(all(line.endswith("error code: 12017") for line in failures), failures)  # cancelled
        stamps = [datetime.datetime.strptime(line[:23], "%Y-%m-%d %H:%M:%S:%f") for line in
                  (lines_with(log, "] OrvoDownload End.")[0], log.splitlines()[-1])]
        shut_down = (stamps[1] - stamps[0]).total_seconds()
        print(f"\nshut-down with a silent report service: {shut_down:.2f} s (whole run {run_seconds:.1f} s)")
        # Generous bounds, a check against the hang (three attempts of 30 s each), not a speed figure.
        self.assertLess(shut_down, 10)
        self.assertLess(run_seconds, 60)


if __name__ == "__main__":
    unittest.main()
