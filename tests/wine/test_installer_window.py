"""The installer's window under Wine, driven with clicks: every page with its texts (English and another
language), the download percentage and the installing dots, error pages, the exit question, what leaving
leaves in the registry, and silent runs.

Each page is checked against a reference rendering of the same skin with the texts the page should show
(installerbed.Pages). Pictures are kept in <build>/gui-screens/installer/.
"""
import time
import unittest

import guibed
import installerbed as bed
import winebed

SCREENS = bed.SCREENS
KEY = winebed.PRODUCT_KEY


class InstallerWindowTest(bed.InstallerCase):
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
        self.assertEqual(set(dots), {1, 2, 3, 4}, dots)
        # One dot more each second, after four back to one. A screenshot can take over a second on a busy
        # machine, so a step of two is one frame the sampling missed; never a step back.
        for previous, following in zip(dots, dots[1:]):
            self.assertIn((following - previous) % 4, (1, 2), f"dots went {dots}")

        self.pages.wait_for(window, complete, "en-4-complete")
        window.click(*bed.COMPLETE_BTN)
        self.assertEqual(run.wait(60), 0)

        market = winebed.wait_until(lambda: bed.records("mercato"), timeout=30) or []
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
        t = bed.locale_texts("en")
        text = t["error_http_download"] + " " + t["error_code"] + "2"
        error = self.page("en", "error", texts=[("error_text", text)])
        unknown = {}
        for language in ("en", "ru"):
            t = bed.locale_texts(language)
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
        self.assertEqual(bed.locale_texts("en")["error_common"] + " " + bed.locale_texts("en")["error_code"] + "99",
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

    def assert_runs_unseen(self, run):
        """Watches a silent run to its end: it must succeed without its window ever being visible."""
        seen = False
        while run.proc.poll() is None:
            seen = seen or bool(self.display.xdotool("search", "--onlyvisible", "--name", bed.TITLE).stdout.split())
            time.sleep(0.2)
        self.assertEqual(run.wait(1), 0)
        self.assertFalse(seen, "a silent run showed its window")

    def test_silent_runs_and_a_window_that_finds_everything_installed(self):
        # Failure: no window is ever seen, the window closes by itself and the keys go.
        self.catalogue.withdraw()
        run = self.start("GuiSilentFails", silentMode=1)
        self.assert_runs_unseen(run)
        self.assert_keys(present=False)

        # Success: the market starts and the shortcut is made without a click.
        self.catalogue.publish()
        run = self.start("GuiSilentWorks", silentMode=1)
        self.assert_runs_unseen(run)
        # The market is started without waiting for it: its record may follow the installer's end.
        winebed.wait_until(lambda: bed.records("mercato"), timeout=30)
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


if __name__ == "__main__":
    unittest.main()
