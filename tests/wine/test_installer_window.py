"""The installer's window under Wine, driven with clicks: every page with its texts (English and another
language), the download percentage and the installing dots, error pages, the install-folder rules, the
exit question, what closing leaves in the registry, silent runs and the language detection.

Each page is checked against a reference rendering of the same skin with the texts the page should show
(installerbed.Pages). Pictures are kept in <build>/gui-screens/installer/.
"""
import shutil
import time
import unittest

import guibed
import installerbed as bed
import winebed

SCREENS = guibed.SCREENS / "installer"
KEY = winebed.PRODUCT_KEY
TITLE = "Riverlet Setup"


class InstallerWindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        port = bed.loopback_port()
        if port is None:
            raise unittest.SkipTest(f"the build's catalogue address {bed.compiled_catalogue_url()} is not on loopback")
        winebed.ensure_prefix()
        cls.display = winebed.XDisplay()
        cls.catalogue = bed.Catalogue(port)
        cls.pages = bed.Pages(cls.display, SCREENS)
        winebed.stage_program("error_page_probe.exe", folder=bed.ROOT)
        winebed.stage_program("OrvoDownloader.exe", folder=bed.ROOT)

    @classmethod
    def tearDownClass(cls):
        cls.catalogue.close()
        cls.display.close()

    def setUp(self):
        bed.reset()
        self.catalogue.release_all()
        self.catalogue.publish()
        winebed.reg_set("HKCU", KEY, "UserLanguage", "en")

    # --- helpers -------------------------------------------------------------------------------------

    def start(self, name, env=None, **block):
        run = bed.Run(self.display, bed.stamped(name, **block), env)
        self.addCleanup(run.wait, 1)
        return run

    def page(self, language, page, texts=(), values=(), title=TITLE, system=None):
        """A reference picture of a page with the texts of `language`, drawn under the system locale
        `system` (it decides the fonts) or the default one."""
        table = self.pages.reference.write_texts(language, bed.texts(language))
        key = "-".join([language, page, system or ""] + [f"{n}={v}" for n, v in list(texts) + list(values)])
        key = "".join(c if c.isalnum() or c in "-_=." else "_" for c in key)[:120]
        return self.pages.render(key, show=page, table=table, values=values, env=self.locale(system),
                                 texts=[("title_label", title)] + list(texts))

    @staticmethod
    def locale(system):
        return {"LANG": system, "LC_ALL": system} if system else None

    def box(self, language, content, title, yes, no, system=None):
        t = bed.texts(language)
        key = f"box-{language}-{content}-{yes}-{no}-{system or ''}"
        texts = [("title_label", t[title]), ("content_label", t[content]), ("yes_btn", t[yes])]
        hide = []
        if no:
            texts.append(("no_btn", t[no]))
        else:
            hide.append("no_btn")
        return self.pages.render(key, layout="messagebox.xml", texts=texts, hide=hide, env=self.locale(system))

    def assert_box(self, picture, reference):
        self.assertLessEqual(guibed.differing(guibed.pixels(picture, 0, 0, 280, 140),
                                              guibed.pixels(reference, 0, 0, 280, 140)), 12,
                             "the message box does not show the expected texts")

    def assert_keys(self, present):
        for root in ("HKLM", "HKCU"):
            values = winebed.reg_query(root, KEY)
            self.assertEqual(values is not None, present, f"{root}\\{KEY}")

    def downloading(self, language, percent):
        t = bed.texts(language)
        return self.page(language, "installing", values=[("installing_progress", int(percent))],
                         texts=[("install_status_text", t["wnd_downloading_status"] + bed.percent_text(percent) + "%")])

    def installing(self, language, dots):
        t = bed.texts(language)
        return self.page(language, "installing", values=[("installing_progress", 100)],
                         texts=[("install_status_text", t["wnd_installing_status"] + "." * dots)])

    def watch_dots(self, window, language, name, seconds=6):
        """The dot counts seen on the installing page for some seconds after the first, in order, without
        repeats."""
        references = {n: self.installing(language, n) for n in range(1, 5)}
        seen = []
        deadline = time.monotonic() + 90
        while time.monotonic() < deadline:
            picture = guibed.shoot(self.display, window, SCREENS / f"{name}.png", settle=0.1)
            for n, reference in references.items():
                if self.pages.differing(picture, reference) <= 12:
                    if not seen:
                        deadline = time.monotonic() + seconds
                    if not seen or seen[-1] != n:
                        seen.append(n)
                        shutil.copyfile(picture, SCREENS / f"{name}-{n}.png")
                    break
        return seen

    # --- the pages -----------------------------------------------------------------------------------

    def test_a_full_install_page_by_page_in_english(self):
        bed.set_control({"stager.sleep": {"7": 7000}})
        percent, release = self.catalogue.hold(7, 0.45678)
        self.assertEqual(bed.percent_text(percent), "45.7")
        # References first: the program's window and a reference's would share the middle of the screen.
        start, downloading, complete = (self.page("en", "start"), self.downloading("en", percent),
                                        self.page("en", "complete"))
        for dots in range(1, 5):
            self.installing("en", dots)
        run = self.start("GuiFull")
        window = run.window()
        self.assertEqual((window.width, window.height), (462, 312))

        shot = self.pages.wait_for(window, start, "en-1-start")
        self.assertLessEqual(self.pages.differing(shot, start, bed.TITLE_BAND), 12, "title text")

        window.click(*bed.INSTALL_BTN)
        self.pages.wait_for(window, downloading, "en-2-downloading")
        release.set()

        dots = self.watch_dots(window, "en", "en-3-installing")
        self.assertGreaterEqual(len(dots), 4, dots)
        for previous, following in zip(dots, dots[1:]):
            self.assertEqual(following, previous % 4 + 1, f"dots went {dots}")

        self.pages.wait_for(window, complete, "en-4-complete")
        window.click(*bed.COMPLETE_BTN)
        self.assertEqual(run.wait(60), 0)

        market = bed.records("mercato")
        self.assertEqual(len(market), 1, market)
        self.assertIn("com.riverlet.game", market[0]["commandLine"])
        self.assertTrue(list(winebed.desktop_dir().glob("*.lnk")), "no desktop shortcut")
        # A finished install keeps its keys.
        self.assertIsNotNone(winebed.reg_value("HKLM", bed.MERCATO_KEY, "InstallPath"))
        self.assertEqual(winebed.reg_value("HKCU", KEY, "UserLanguage"), "en")
        self.assertIn("start mercato in command line: ", run.log())

    def test_another_language_on_every_page(self):
        winebed.reg_set("HKCU", KEY, "UserLanguage", "ru")
        percent, release = self.catalogue.hold(7, 0.0752)
        self.assertEqual(bed.percent_text(percent), "7.52")
        default = "C:\\Program Files\\SollumAssistant\\"
        start, custom, downloading, complete, question = (
            self.page("ru", "start"), self.page("ru", "custom_install", texts=[("install_path_edit", default)]),
            self.downloading("ru", percent), self.page("ru", "complete"),
            self.box("ru", "sure_to_exit_install", "wnd_exit_title", "text_yes", "text_no"))
        run = self.start("GuiRussian")
        window = run.window()
        self.pages.wait_for(window, start, "ru-1-start")

        window.click(*bed.CUSTOM_INSTALL_BTN)
        self.pages.wait_for(window, custom, "ru-2-custom_install")
        window.click(*bed.CUSTOM_PAGE_INSTALL_BTN)
        self.pages.wait_for(window, downloading, "ru-3-downloading")
        release.set()
        self.pages.wait_for(window, complete, "ru-4-complete")

        # The exit question is asked on the completion page too; after a finished install, leaving
        # keeps the product's keys.
        window.click(*bed.CLOSE_BTN)
        picture = bed.answer_box(self.display, SCREENS / "ru-5-exit-question.png", yes=True)
        self.assert_box(picture, question)
        self.assertEqual(run.wait(30), 0)
        self.assertEqual(bed.records("mercato"), [], "leaving must not start the market")
        self.assert_keys(present=True)

    def test_error_pages(self):
        # A catalogue that is nowhere: the mapped text of code 2.
        self.catalogue.withdraw()
        t = bed.texts("en")
        text = t["error_http_download"] + " " + t["error_code"] + "2"
        error = self.page("en", "error", texts=[("error_text", text)])
        unknown = {}
        for language in ("en", "ru"):
            t = bed.texts(language)
            unknown[language] = self.page(language, "error", title="",
                                          texts=[("error_text", t["error_common"] + " " + t["error_code"] + "99")])
        run = self.start("GuiNoCatalogue")
        window = run.window()
        window.click(*bed.INSTALL_BTN)
        self.pages.wait_for(window, error, "en-error-2")
        window.click(*bed.CLOSE_BTN)
        bed.answer_box(self.display, SCREENS / "en-error-exit.png", yes=True)
        self.assertEqual(run.wait(30), 0)
        self.assert_keys(present=False)

        # A code the table does not hold: the common text, in English and in Russian.
        for language in ("en", "ru"):
            with self.subTest(language=language):
                winebed.reg_set("HKCU", KEY, "UserLanguage", language)
                probe = winebed.start(winebed.drive_c() / bed.ROOT / "error_page_probe.exe", ["99"],
                                      display=self.display.name)
                self.addCleanup(guibed.stop, probe, 1)
                window = guibed.Window(self.display, bed.TITLE)
                self.pages.wait_for(window, unknown[language], f"{language}-error-99")
                window.click(*bed.CLOSE_BTN)
                bed.answer_box(self.display, SCREENS / f"{language}-error-99-exit.png", yes=True)
                self.assertEqual(guibed.stop(probe, 30), 0)
        self.assertEqual(bed.texts("en")["error_common"] + " " + bed.texts("en")["error_code"] + "99",
                         "Unknown error. Error code: 99")

    # --- leaving -------------------------------------------------------------------------------------

    def test_leaving_before_the_install_finished_removes_the_product_keys(self):
        start = self.page("en", "start")
        question = self.box("en", "sure_to_exit_install", "wnd_exit_title", "text_yes", "text_no")
        downloading = self.downloading("en", self.catalogue.hold(7, 0.3)[0])
        self.catalogue.release_all()
        run = self.start("GuiLeave")
        window = run.window()
        self.pages.wait_for(window, start, "leave-1-start")

        window.click(*bed.CLOSE_BTN)
        picture = bed.answer_box(self.display, SCREENS / "leave-2-exit-question.png", yes=False)
        self.assert_box(picture, question)
        self.pages.wait_for(window, start, "leave-3-still-start", timeout=10)
        self.assertIsNone(run.proc.poll(), "answering no closed the window")
        self.assert_keys(present=True)

        window.click(*bed.CLOSE_BTN)
        bed.answer_box(self.display, SCREENS / "leave-4-exit-question.png", yes=True)
        self.assertEqual(run.wait(30), 0)
        self.assert_keys(present=False)
        self.assertIn("install failed. clear all runtime register key.", run.log())

        # During a download: the worker is asked to stop and the window goes at once.
        bed.reset()
        winebed.reg_set("HKCU", KEY, "UserLanguage", "en")
        percent, _ = self.catalogue.hold(7, 0.3)
        run = self.start("GuiLeaveDownloading")
        window = run.window()
        self.pages.wait_for(window, start, "leave-5-start")
        window.click(*bed.INSTALL_BTN)
        self.pages.wait_for(window, downloading, "leave-6-downloading")
        window.click(*bed.CLOSE_BTN)
        bed.answer_box(self.display, SCREENS / "leave-7-exit-question.png", yes=True)
        began = time.monotonic()
        self.assertEqual(run.wait(30), 0)
        self.assertLess(time.monotonic() - began, 15, "the worker held up the end")
        self.assert_keys(present=False)
        self.assertIsNone(winebed.reg_value("HKLM", bed.MERCATO_KEY, "InstallPath"))

    def test_silent_runs_and_a_window_that_finds_everything_installed(self):
        # Failure: no window is ever seen, the window closes by itself and the keys go.
        self.catalogue.withdraw()
        run = self.start("GuiSilentFails", silentMode=1)
        seen = False
        while run.proc.poll() is None:
            seen = seen or bool(self.display.xdotool("search", "--onlyvisible", "--name", bed.TITLE).stdout.split())
            time.sleep(0.2)
        self.assertEqual(run.wait(1), 0)
        self.assertFalse(seen, "a silent run showed its window")
        self.assert_keys(present=False)

        # Success: the market starts and the shortcut is made without a click.
        self.catalogue.publish()
        run = self.start("GuiSilentWorks", silentMode=1)
        seen = False
        while run.proc.poll() is None:
            seen = seen or bool(self.display.xdotool("search", "--onlyvisible", "--name", bed.TITLE).stdout.split())
            time.sleep(0.2)
        self.assertEqual(run.wait(1), 0)
        self.assertFalse(seen, "a silent run showed its window")
        self.assertEqual(len(bed.records("mercato")), 1)
        self.assertTrue(list(winebed.desktop_dir().glob("*.lnk")), "no desktop shortcut")
        self.assert_keys(present=True)

        # A normal window now finds everything installed: it opens on the completion page, and leaving
        # it does not touch the registry.
        complete = self.page("en", "complete")
        run = self.start("GuiAllInstalled")
        window = run.window()
        self.pages.wait_for(window, complete, "installed-complete")
        window.click(*bed.CLOSE_BTN)
        bed.answer_box(self.display, SCREENS / "installed-exit-question.png", yes=True)
        self.assertEqual(run.wait(30), 0)
        self.assert_keys(present=True)
        self.assertIsNotNone(winebed.reg_value("HKLM", bed.MERCATO_KEY, "InstallPath"))
        self.assertNotIn("clear all runtime register key", run.log())

    # --- the install folder --------------------------------------------------------------------------

    def type_path(self, window, text):
        window.click(*bed.PATH_EDIT)
        self.display.xdotool("key", "ctrl+a", "BackSpace")
        self.display.xdotool("type", "--delay", "30", text)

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
