"""What the user chooses in the installer's window, under Wine: the install folder (folder dialog, typed
paths, the paths refused) and the language the window comes up in. Pictures are kept in
<build>/gui-screens/installer/.
"""
import time
import unittest

import guibed
import installerbed as bed
import winebed

SCREENS = bed.SCREENS
KEY = winebed.PRODUCT_KEY


class InstallerSettingsTest(bed.InstallerCase):
    # --- the install folder --------------------------------------------------------------------------

    def type_path(self, window, text):
        window.click(*bed.PATH_EDIT)
        self.display.xdotool("key", "ctrl+a", "BackSpace")
        if text.isascii():
            self.display.xdotool("type", "--delay", "30", text)
            return
        # Characters the keyboard map lacks arrive as a paste would: xdotool types them by remapping a key
        # for a moment, and a busy Wine may read that key after the remap is undone.
        setter = winebed.stage_program("set_edit_text.exe", folder=bed.ROOT)
        source = winebed.drive_c() / bed.ROOT / "edit-text.txt"
        source.write_text(text, encoding="utf-8")
        code, _, err = winebed.run(setter, [bed.TITLE, winebed.to_windows_path(source)], display=self.display.name,
                                   timeout=60)
        self.assertEqual(code, 0, err)

    def test_install_folder_rules(self):
        (winebed.drive_c() / "Games").mkdir()
        chosen = "C:\\Games\\SollumAssistant\\"
        start, picked, complete = (self.page("en", "start"),
                                   self.page("en", "custom_install", texts=[("install_path_edit", chosen)]),
                                   self.page("en", "complete"))
        warnings = {content: self.box("en", content, "error_wnd_title", "text_ok", "")
                    for content in ("error_invalid_character", "error_invalid_path")}
        run = self.start("GuiFolders")
        window = run.window()
        self.pages.wait_for(window, start, "folder-1-start")
        window.click(*bed.CUSTOM_INSTALL_BTN)
        time.sleep(0.5)

        # The folder dialog: C:\Games becomes C:\Games\SollumAssistant\ (the dialog is driven by keys:
        # My Computer, open it, its first drive, open it, the folder by name).
        window.click(*bed.BROWSE_BTN)
        time.sleep(2)
        guibed.shoot(self.display, window, SCREENS / "folder-2-dialog-owner.png")
        self.display.screenshot(SCREENS / "folder-2-dialog.png")
        self.display.xdotool("mousemove", *window.at(231, 150))
        for keys in (["type", "--delay", "80", "My"], ["key", "Right"], ["key", "Right"], ["key", "Right"],
                     ["type", "--delay", "80", "Games"]):
            self.display.xdotool(*keys)
            time.sleep(0.5)
        self.display.screenshot(SCREENS / "folder-3-dialog-games.png")
        self.display.xdotool("key", "Return")
        self.pages.wait_for(window, picked, "folder-4-chosen")

        # Refused paths: characters the system code page lacks, and a drive that does not exist. Each
        # warning has its OK button only; the page and the box stay.
        for path, content, name in (("C:\\游戏", "error_invalid_character", "chinese"),
                                    ("Q:\\nowhere", "error_invalid_path", "missing-drive"),
                                    ("games", "error_invalid_path", "relative")):
            with self.subTest(path=path):
                self.type_path(window, path)
                window.click(*bed.CUSTOM_PAGE_INSTALL_BTN)
                picture = bed.answer_box(self.display, SCREENS / f"folder-5-{name}.png", yes=True)
                self.assert_box(picture, warnings[content])
        self.assertFalse((winebed.drive_c() / "游戏").exists(), "a refused path was created")

        # A typed folder is taken as it is; the components go below it.
        self.type_path(window, "C:\\Games")
        window.click(*bed.CUSTOM_PAGE_INSTALL_BTN)
        self.pages.wait_for(window, complete, "folder-6-complete", timeout=90)
        self.assertEqual(winebed.reg_value("HKLM", bed.MERCATO_KEY, "InstallPath"), "C:\\Games\\Mercato")
        self.assertTrue((winebed.drive_c() / "Games" / "Mercato" / "Mercato.exe").is_file())
        window.click(*bed.COMPLETE_BTN)
        self.assertEqual(run.wait(60), 0)

    def test_double_byte_characters_are_refused(self):
        # A Chinese system: the path's characters are double-byte in its code page.
        system = "zh_CN.UTF-8"
        start = self.page("en", "start", system=system)
        warning = self.box("en", "error_invalid_character", "error_wnd_title", "text_ok", "", system=system)
        run = self.start("GuiDoubleByte", env=self.locale(system))
        window = run.window()
        self.pages.wait_for(window, start, "dbcs-1-start")
        window.click(*bed.CUSTOM_INSTALL_BTN)
        time.sleep(0.5)
        self.type_path(window, "C:\\游戏")
        window.click(*bed.CUSTOM_PAGE_INSTALL_BTN)
        picture = bed.answer_box(self.display, SCREENS / "dbcs-2-refused.png", yes=True)
        self.assert_box(picture, warning)
        window.click(*bed.CLOSE_BTN)
        bed.answer_box(self.display, SCREENS / "dbcs-3-exit.png", yes=True)
        self.assertEqual(run.wait(30), 0)

    # --- language detection --------------------------------------------------------------------------

    def test_language_detection(self):
        # An international channel without a stored language follows the system's settings; a stored
        # language wins as it is stored.
        cases = [("ko_KR.UTF-8", None, "ko", "ko"), ("zh_TW.UTF-8", None, "zh_TW", "zh_TW"),
                 ("pt_BR.UTF-8", None, "pt", "pt"), ("de_DE.UTF-8", None, "en", "en"),
                 ("ko_KR.UTF-8", "EN", "EN", "en")]
        for system, stored, expected, texts in cases:
            with self.subTest(system=system, stored=stored):
                start = self.page(texts, "start", system=system)
                bed.reset()
                if stored:
                    winebed.reg_set("HKCU", KEY, "UserLanguage", stored)
                run = self.start(f"GuiLang{expected}", env=self.locale(system))
                window = run.window()
                self.pages.wait_for(window, start, f"lang-{system}-{stored}")
                self.assertEqual(winebed.reg_value("HKCU", KEY, "UserLanguage"), expected)
                window.click(*bed.CLOSE_BTN)
                bed.answer_box(self.display, SCREENS / f"lang-{system}-{stored}-exit.png", yes=True)
                self.assertEqual(run.wait(30), 0)


if __name__ == "__main__":
    unittest.main()
