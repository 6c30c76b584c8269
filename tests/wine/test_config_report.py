"""What the configuration hands to reporting: the channel identity, and event 3 for an earlier
installation whose folder has gone, sent once and carrying that identity."""
import os
import pathlib
import subprocess
import sys
import unittest

import configbed as cb
import winebed

sys.path.insert(0, str(winebed.SOURCE_DIR / "tests" / "servers"))
import report_server  # noqa: E402

CA_DIR = pathlib.Path(os.environ.get("ORVO_TEST_CA_DIR", winebed.BUILD_DIR.parent / "test-ca"))


class ConfigReportTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        subprocess.run([str(winebed.SOURCE_DIR / "tests" / "servers" / "make-test-ca"), str(CA_DIR)], check=True,
                       stdout=subprocess.DEVNULL)
        cls.probe = winebed.stage_program("config_probe.exe")
        with open(cls.probe, "ab") as f:
            f.write(cb.block(cb.obj(supplyid=4100, buildid=4294967301, sourceid="chan\u4e2d", international=1)))

    def setUp(self):
        winebed.reset_product_state()
        self.events = winebed.BUILD_DIR / "config-report-events.jsonl"
        self.events.unlink(missing_ok=True)
        self.server = report_server.ReportServer(str(CA_DIR / "server.pem"), str(CA_DIR / "server.key"),
                                                 str(self.events)).start()
        self.addCleanup(self.server.stop)

    def run_probe(self):
        code, _, err = winebed.run(self.probe, [self.server.url], timeout=180,
                                   env={"LANG": "ko_KR.UTF-8", "LC_ALL": "ko_KR.UTF-8"})
        self.assertEqual(code, 0, err)
        return report_server.read_events(self.events)

    def test_damaged_install_is_reported_once_with_the_channel_identity(self):
        missing = "C:\\orvo-gone\\market"
        winebed.reg_set("HKLM", winebed.PRODUCT_KEY + "\\7", "InstallPath", missing)
        winebed.reg_set("HKLM", winebed.PRODUCT_KEY + "\\2", "InstallPath", missing + "2")
        received = self.run_probe()
        self.assertEqual(len(received), 1, received)
        self.assertTrue(received[0]["verified"], received[0]["problem"])
        data = received[0]["data"]
        self.assertEqual((data["step"], data["ireserve1"]), (100, 3))
        self.assertEqual((data["strcommon0"], data["client_version"], data["icommon0"], data["supplyid"],
                          data["language"]), ("chan\u4e2d", 4294967301, 4294967301, 4100, "ko"))

    def test_intact_install_reports_nothing(self):
        (winebed.drive_c() / "orvo-market").mkdir(exist_ok=True)
        winebed.reg_set("HKLM", winebed.PRODUCT_KEY + "\\7", "InstallPath", "C:\\orvo-market")
        self.assertEqual(self.run_probe(), [])


if __name__ == "__main__":
    unittest.main()
