"""The HTTPS report channel under Wine, against the local report service (tests/servers/report_server.py)."""
import os
import pathlib
import subprocess
import sys
import time
import unittest

import winebed

sys.path.insert(0, str(winebed.SOURCE_DIR / "tests" / "servers"))
import report_server  # noqa: E402

CA_DIR = pathlib.Path(os.environ.get("ORVO_TEST_CA_DIR", winebed.BUILD_DIR.parent / "test-ca"))
COMMON = "a&b=c #100% + d?中文"


class ReportChannelTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        subprocess.run([str(winebed.SOURCE_DIR / "tests" / "servers" / "make-test-ca"), str(CA_DIR)], check=True,
                       stdout=subprocess.DEVNULL)
        cls.probe = winebed.stage_program("report_probe.exe")

    def setUp(self):
        winebed.clear_run_logs()
        self.events = winebed.BUILD_DIR / "report-events.jsonl"
        self.events.unlink(missing_ok=True)
        self.server = report_server.ReportServer(str(CA_DIR / "server.pem"), str(CA_DIR / "server.key"),
                                                 str(self.events)).start()
        self.addCleanup(self.server.stop)

    def run_probe(self):
        code, out, err = winebed.run(self.probe, [self.server.url], timeout=180)
        self.assertEqual(code, 0, err)
        return out.strip()

    def test_events_arrive_signed_with_identity_and_intact_text(self):
        guid = self.run_probe()
        received = report_server.read_events(self.events)
        self.assertEqual(len(received), 3, received)
        for event in received:
            self.assertTrue(event["verified"], event["problem"])
            self.assertEqual(event["method"], "POST")
            self.assertEqual(event["query_keys"], ["retflag", "sign", "nonce", "data"])
            self.assertEqual(event["content_length"], ["0"])
            self.assertEqual(event["content_type"], [])

        # Pool threads may deliver in any order.
        by_kind = {(e["data"]["step"], e["data"].get("ireserve1", e["data"].get("ireserve0"))): e for e in received}
        start = by_kind[(100, 201)]
        self.assertEqual(list(start["data"]), ["client_version", "guid", "icommon0", "ireserve1", "ireserve5",
                                               "ireserve6", "ireserve7", "ireserve8", "language", "step",
                                               "strcommon0", "supplyid", "sys_build", "sys_major", "sys_minor",
                                               "time_t", "type"])
        data = start["data"]
        self.assertEqual(data["strcommon0"], COMMON)
        self.assertIn("d?中文", start["raw_data"], "non-ASCII text travels as raw UTF-8 inside the JSON")
        self.assertEqual(data["guid"], guid)
        self.assertRegex(guid, r"^[0-9a-f]{32}$")
        self.assertEqual((data["client_version"], data["icommon0"], data["supplyid"]),
                         (0x100000005, 0x100000005, 4000123))
        self.assertEqual((data["ireserve5"], data["ireserve6"], data["language"], data["type"]),
                         (0, 7, "zh_CN", 2))
        # Wine reports Windows 7; the build number comes without its flag bits.
        self.assertEqual((data["sys_major"], data["sys_minor"], data["sys_build"]), (6, 1, 7601))
        self.assertLessEqual(abs(data["time_t"] - time.time()), 300)

        self.assertIn((100, 18446744073709551615), by_kind)
        self.assertIn((101, 6), by_kind)

    def test_empty_answer_is_logged_as_a_failed_report(self):
        self.server.mode = "empty"
        self.run_probe()
        self.assertEqual(len(report_server.read_events(self.events)), 3)
        logs = winebed.run_logs("report_probe")
        self.assertEqual(len(logs), 1, logs)
        failures = [line for line in winebed.read_log(logs[0]).splitlines() if "report data error" in line]
        self.assertEqual(len(failures), 3, failures)
        self.assertIn("[Error][Report]", failures[0])


if __name__ == "__main__":
    unittest.main()
