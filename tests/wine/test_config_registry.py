"""What the configuration settles in the registry and the folders, on the real program under Wine."""
import shutil
import unittest

import configbed as cb
import winebed

KEY = winebed.PRODUCT_KEY
PARTNER = "com.ostra.arenamobile"
DEFAULT_TEMP = "C:\\Temp\\SollumDownload\\Component\\"


class RegistryTest(unittest.TestCase):
    def setUp(self):
        winebed.reset_product_state()

    def test_first_channel_on_a_machine_keeps_its_supply_id_and_keyword(self):
        first = cb.config_lines(cb.run(cb.stage(cb.block(cb.obj(supplyid=111, sourceid="kwA")))))
        for line in ("Info write supplyid 111 to register", "Info runtime supplyid [111]",
                     "Info set keyword[kwA] into register.", "Info client id: 200110"):
            self.assertIn(line, first)
        self.assertEqual(first[-1], "Info client id: 200110")
        self.assertEqual(winebed.reg_value("HKLM", KEY, "SupplyId"), "0x6f")
        self.assertEqual(winebed.reg_value("HKCU", KEY, "Keyword"), "kwA")

        second = cb.config_lines(cb.run(cb.stage(cb.block(cb.obj(supplyid=222, sourceid="kwB")))))
        for line in ("Info OrvoDownloader inner SupplyId [222]", "Info read supplyid [111] from register",
                     "Info runtime supplyid [222]", "Info keyword[kwA] is already existis."):
            self.assertIn(line, second)
        self.assertEqual(winebed.reg_value("HKLM", KEY, "SupplyId"), "0x6f")
        self.assertEqual(winebed.reg_value("HKCU", KEY, "Keyword"), "kwA")

    def test_a_keyword_that_cannot_be_read_is_kept_and_logged_empty(self):
        # 260 characters without a terminator fill the read buffer; 300 do not fit it at all.
        for data, kind in (("6b00" * 260, "REG_BINARY"), ("k" * 300, "REG_SZ")):
            with self.subTest(kind=kind):
                winebed.reset_product_state()
                winebed.reg_set("HKCU", KEY, "Keyword", data, kind)
                lines = cb.config_lines(cb.run(cb.stage(cb.block(cb.obj(supplyid=5, sourceid="kwN")))))
                self.assertEqual([l for l in lines if "keyword" in l.lower()], ["Info keyword[] is already existis."])
                self.assertNotEqual(winebed.reg_value("HKCU", KEY, "Keyword"), "kwN")

    def test_without_source_id_no_keyword_is_written(self):
        lines = cb.config_lines(cb.run(cb.stage(cb.block(cb.obj(supplyid=5)))))
        self.assertEqual([l for l in lines if "keyword" in l.lower()], [])
        self.assertIsNone(winebed.reg_value("HKCU", KEY, "Keyword"))

    def test_download_folder(self):
        keep = winebed.drive_c() / "keep"
        keep.mkdir(exist_ok=True)
        self.addCleanup(shutil.rmtree, keep, True)
        cases = [
            # stored value, warning expected, resulting folder
            (None, "Warn TempPath reg value read failed. error code: 2", DEFAULT_TEMP),
            ("C:\\gone\\away\\", None, DEFAULT_TEMP),
            ("C:\\keep\\", None, "C:\\keep\\"),
            # The same folder by a device path is not taken: only a folder on a local fixed drive is.
            ("\\\\?\\C:\\keep\\", "Warn TempPath \\\\?\\C:\\keep\\ is not on a local fixed drive. error code: 161",
             DEFAULT_TEMP),
        ]
        for stored, warning, expected in cases:
            with self.subTest(stored=stored):
                winebed.reset_product_state()
                shutil.rmtree(winebed.drive_c() / "Temp", ignore_errors=True)
                if stored:
                    winebed.reg_set("HKCU", KEY, "TempPath", stored)
                lines = cb.config_lines(cb.run(cb.stage()))
                self.assertEqual([l for l in lines if "TempPath" in l], [warning] if warning else [])
                self.assertIn(f"Info current temp path: {expected}", lines)
                self.assertIn("Info current install path: C:\\Program Files\\SollumAssistant\\", lines)
                self.assertEqual(winebed.reg_value("HKCU", KEY, "TempPath"), expected)
                self.assertTrue((winebed.drive_c() / expected[3:].replace("\\", "/")).is_dir())

    def test_download_folder_that_cannot_be_made_is_logged_and_the_run_goes_on(self):
        blocker = winebed.drive_c() / "Temp"
        shutil.rmtree(blocker, ignore_errors=True)
        blocker.write_text("a file where the folder should be")
        self.addCleanup(blocker.unlink)
        lines = cb.config_lines(cb.run(cb.stage()))
        failed = [l for l in lines if l.startswith(f"Error create {DEFAULT_TEMP} failed. error code: ")]
        self.assertEqual(len(failed), 1, lines)
        self.assertNotEqual(failed[0].rsplit(" ", 1)[1], "0")
        self.assertIn(f"Info current temp path: {DEFAULT_TEMP}", lines)
        self.assertEqual(lines[-1], "Info client id: 200110")

    def test_language(self):
        cases = [
            # international, pkgName, system locale, stored UserLanguage, language, OstraVersion
            (0, "", "ko_KR", None, "zh_CN", None),
            (1, "", "zh_CN", None, "en", None),
            (1, "", "zh_TW", None, "zh_TW", None),
            (1, "", "ko_KR", None, "ko", None),
            (1, "", "de_DE", None, "en", None),
            (1, PARTNER, "ko_KR", None, "vi", "0x1"),
            (0, PARTNER.upper(), "ko_KR", None, "zh_CN", "0x1"),
            (1, "", "ko_KR", "xx", "xx", None),
            (0, "", "ko_KR", "EN", "EN", None),
        ]
        for international, pkg, system, stored, language, ostra in cases:
            with self.subTest(international=international, pkg=pkg, system=system, stored=stored):
                winebed.reset_product_state()
                if stored:
                    winebed.reg_set("HKCU", KEY, "UserLanguage", stored)
                values = {"international": international, **({"pkgName": pkg} if pkg else {})}
                locale = f"{system}.UTF-8"
                lines = cb.config_lines(cb.run(cb.stage(cb.block(cb.obj(**values))),
                                               env={"LANG": locale, "LC_ALL": locale}))
                self.assertIn(f"Info current language: {language}", lines)
                self.assertEqual(winebed.reg_value("HKCU", KEY, "UserLanguage"), language)
                self.assertEqual(winebed.reg_value("HKLM", KEY, "OstraVersion"), ostra)

    def test_second_copy_settles_the_registry_before_it_gives_up(self):
        release = winebed.drive_c() / "orvo-test" / "release.flag"
        release.unlink(missing_ok=True)
        holder = winebed.start(winebed.stage_program("hold_singleton.exe"), [winebed.to_windows_path(release)])
        try:
            self.assertEqual(holder.stdout.readline().strip(), b"holding")
            log = cb.run(cb.stage(cb.block(cb.obj(supplyid=333, sourceid="kwS"))))
        finally:
            release.write_text("go")
            holder.communicate(timeout=60)
        messages = [message for _, _, message in log]
        self.assertIn("OrvoDownloader only run one instance", messages)
        self.assertLess(messages.index("set keyword[kwS] into register."),
                        messages.index("OrvoDownloader only run one instance"))
        self.assertEqual(winebed.reg_value("HKLM", KEY, "SupplyId"), "0x14d")
        self.assertEqual(winebed.reg_value("HKCU", KEY, "Keyword"), "kwS")
        self.assertEqual(winebed.reg_value("HKCU", KEY, "UserLanguage"), "zh_CN")


if __name__ == "__main__":
    unittest.main()
