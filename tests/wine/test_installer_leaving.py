"""Leaving the installer and closing it from outside, on the real program under Wine: the system's close
(a posted SC_CLOSE, a bare WM_CLOSE) asks the exit question as the close button does, and the report
service receives the click, the phase left (205 or 305) and the window's last event carrying that phase.
Also game names that a file name cannot hold: the market is told the name as given, and the desktop
shortcut gets a file name Windows can hold, always in the desktop folder.

Pictures are kept in <build>/gui-screens/installer/.
"""
import unittest

import installerbed as bed
import test_report_client as reporting
import winebed

SCREENS = bed.SCREENS
CLOSE_CLICK = ("click", 6)
LEAVING = {205, 305, 1001, 1003}


def leaving(received):
    """The close clicks and the events of leaving, in order."""
    return [e for e in received if e == CLOSE_CLICK or e[0] in LEAVING]


def events(service):
    """(code, first value) of each step event, ("click", button) of each click, in arrival order."""
    found = []
    for packet in service.received():
        for record in packet.get("report_records", []):
            if record["step"] == 101:
                found.append(("click", record["ireserve0"]))
            else:
                found.append((record["ireserve1"], record["ireserve5"]))
    return found


@unittest.skipUnless(reporting.LOOPBACK_BUILD, reporting.NOT_LOOPBACK)
class LeavingTest(bed.InstallerCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.poster = winebed.stage_program("post_close.exe", folder=bed.ROOT)

    def setUp(self):
        super().setUp()
        self.service = reporting.wait_for_port(reporting.TcpReportService)
        self.addCleanup(self.service.close)

    def post_close(self, kind="syscommand"):
        code, _, err = winebed.run(self.poster, [bed.TITLE, kind], display=self.display.name, timeout=60)
        self.assertEqual(code, 0, err)

    def wait_for_event(self, code, timeout=60):
        found = winebed.wait_until(lambda: any(e[0] == code for e in events(self.service)), timeout=timeout)
        self.assertTrue(found, f"event {code} never arrived: {events(self.service)}")

    def test_closing_from_outside_during_the_download_asks_and_reports_the_phase(self):
        start = self.page("en", "start")
        question = self.box("en", "sure_to_exit_install", "wnd_exit_title", "text_yes", "text_no")
        downloading = self.downloading("en", self.catalogue.hold(7, 0.3)[0])
        run = self.start("GuiSysCloseDownloading")
        window = run.window()
        self.pages.wait_for(window, start, "sysclose-1-start")
        window.click(*bed.INSTALL_BTN)
        self.pages.wait_for(window, downloading, "sysclose-2-downloading")

        # Alt+F4, the system menu and the taskbar all send SC_CLOSE: the question comes, and "no" keeps
        # the window and the run.
        self.post_close()
        picture = bed.answer_box(self.display, SCREENS / "sysclose-3-question.png", yes=False)
        self.assert_box(picture, question)
        self.pages.wait_for(window, downloading, "sysclose-4-still-downloading", timeout=10)
        self.assertIsNone(run.proc.poll(), "answering no closed the window")

        self.post_close()
        bed.answer_box(self.display, SCREENS / "sysclose-5-question.png", yes=True)
        self.assertEqual(run.wait(30), 0)
        self.wait_for_event(1003)
        received = events(self.service)
        self.assertEqual(leaving(received), [CLOSE_CLICK, CLOSE_CLICK, (205, 0), (1003, 1)], received)
        self.assert_keys(present=False)

    def test_closing_from_outside_during_the_install_reports_the_install_phase(self):
        bed.set_control({"stager.sleep": {"7": 20000}})
        start = self.page("en", "start")
        run = self.start("GuiWmCloseInstalling")
        window = run.window()
        self.pages.wait_for(window, start, "wmclose-1-start")
        window.click(*bed.INSTALL_BTN)
        self.wait_for_event(301)

        # Another program's bare WM_CLOSE takes the same way.
        self.post_close("wm_close")
        bed.answer_box(self.display, SCREENS / "wmclose-2-question.png", yes=True)
        self.assertEqual(run.wait(30), 0)
        self.wait_for_event(1003)
        received = events(self.service)
        self.assertEqual(leaving(received), [CLOSE_CLICK, (305, 0), (1003, 2)], received)
        self.assert_keys(present=False)

    def test_game_names_a_file_cannot_hold(self):
        desktop = winebed.desktop_dir()
        cases = [
            # game name, shortcut file left on the desktop
            ("Tale: Realm/Two", "Tale_ Realm_Two.lnk"),
            ("..\\..\\Outside", ".._.._Outside.lnk"),
        ]
        for name, link in cases:
            with self.subTest(name):
                bed.reset()
                run = self.start("GuiOddName", silentMode=1, gameName=name)
                self.assertEqual(run.wait(180), 0)
                # The market is started without waiting for it: its record may follow the installer's end.
                market = winebed.wait_until(lambda: bed.records("mercato"), timeout=30) or []
                self.assertEqual(len(market), 1, market)
                self.assertEqual(market[0]["args"],
                                 f" -pkg com.riverlet.game -apksupplyid 1000 -displayname {name} ")
                self.assertEqual(sorted(p.name for p in desktop.glob("*.lnk")), [link])
                # The shortcut still shows the name as given.
                self.assertIn(name.encode("utf-16-le"), (desktop / link).read_bytes())
                self.assertEqual(list(desktop.parent.glob("*.lnk")) + list(desktop.parent.parent.glob("*.lnk")), [])
                self.assertNotIn("refuse gameName", run.log())


if __name__ == "__main__":
    unittest.main()
