"""The real installer under Wine: run log lines, one copy per logon session, crash dumps."""
import datetime
import re
import subprocess
import time
import unittest

import winebed


class EntryTest(unittest.TestCase):
    def setUp(self):
        winebed.reset_product_state()
        self.exe = winebed.stage_program("OrvoDownloader.exe")

    def test_run_log_has_start_and_end_lines_in_a_file_named_after_program_and_start_time(self):
        before = datetime.datetime.now().replace(microsecond=0)
        code, _, _ = winebed.run(self.exe)
        after = datetime.datetime.now()
        self.assertEqual(code, 0)

        logs = winebed.run_logs("OrvoDownloader")
        self.assertEqual(len(logs), 1, logs)
        match = re.fullmatch(r"OrvoDownloader_(\d{8}_\d{6})\.log", logs[0].name)
        self.assertIsNotNone(match, logs[0].name)
        stamp = datetime.datetime.strptime(match.group(1), "%Y%m%d_%H%M%S")
        self.assertTrue(before - datetime.timedelta(seconds=1) <= stamp <= after, (before, stamp, after))

        raw = logs[0].read_bytes()
        self.assertIn(b"\r\n", raw, "lines end in CR LF")
        lines = raw.decode("utf-8").splitlines()
        self.assertRegex(lines[0], r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3} \[tid=\d+\]\[Info\]\[Main\]"
                                   r"\[orvo_downloader_win\.cpp\]\[wWinMain@\d+\] OrvoDownload Start\.$")
        # Usage reports still being sent when the worker pool is stopped may log after the end line.
        regular = [l for l in lines if not l.endswith(" End...") and "][Report][" not in l]
        self.assertTrue(regular[-1].endswith("] OrvoDownload End."), regular[-1])
        self.assertRegex(lines[-1], r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3} End\.\.\.$")

    def test_second_copy_in_the_same_session_gives_up_quietly(self):
        release = winebed.drive_c() / "orvo-test" / "release.flag"
        release.unlink(missing_ok=True)
        holder = winebed.start(winebed.stage_program("hold_singleton.exe"), [winebed.to_windows_path(release)])
        try:
            self.assertEqual(holder.stdout.readline().strip(), b"holding")
            code, _, _ = winebed.run(self.exe)
            self.assertEqual(code, 0)
        finally:
            release.write_text("go")
            holder.communicate(timeout=60)
        text = winebed.read_log(winebed.run_logs("OrvoDownloader")[-1])
        self.assertIn("[Info][Main]", text)
        self.assertIn("] OrvoDownloader only run one instance", text)
        self.assertNotIn("OrvoDownload End.", text)

        # Once the first copy is gone the installer runs normally again.
        winebed.clear_run_logs()
        self.assertEqual(winebed.run(self.exe)[0], 0)
        self.assertIn("OrvoDownload End.", winebed.read_log(winebed.run_logs("OrvoDownloader")[-1]))

    def test_crash_leaves_a_minidump(self):
        winebed.run(winebed.stage_program("crash_probe.exe"), timeout=120)
        dumps = list((winebed.local_appdata() / "downloader_dumps").glob("*.dmp"))
        self.assertEqual(len(dumps), 1, dumps)
        self.assertRegex(dumps[0].name, r"^\d+\.dmp$")
        self.assertLessEqual(abs(int(dumps[0].stem) - time.time()), 120)
        self.assertEqual(dumps[0].read_bytes()[:4], b"MDMP")


if __name__ == "__main__":
    unittest.main()
