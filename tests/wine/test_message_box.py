"""The program's message box under Wine: which buttons it shows, which has the focus, and the answer each
way of closing it gives. Driven through tests/fakes/message_box_probe.exe, which reads the skin from the
program's resource; pictures are kept in <build>/gui-screens/message_box/."""
import time
import unittest

import guibed
import winebed

STAGE = "orvo-msgbox"
SCREENS = guibed.SCREENS / "message_box"
GREEN = (0x00, 0xC2, 0x49)
BOX = (0x3C, 0x3D, 0x5E)
EXIT_QUESTION = "Do you want to stop installing Riverlet?"
PATH_WARNING = "Invalid path or insufficient destination storage space."


class MessageBoxTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        winebed.ensure_prefix()
        winebed.stage_program("message_box_probe.exe", folder=STAGE)
        winebed.stage_program("OrvoDownloader.exe", folder=STAGE)
        cls.display = winebed.XDisplay()

    @classmethod
    def tearDownClass(cls):
        cls.display.close()

    def open(self, content, title, yes, no, *extra):
        # The last box's X window may outlive its process for a moment.
        winebed.wait_until(lambda: not self.display.xdotool("search", "--name", "MessageBox").stdout.split(), 10)
        proc = winebed.start(winebed.drive_c() / STAGE / "message_box_probe.exe",
                             [f"C:\\{STAGE}\\OrvoDownloader.exe", content, title, yes, no, *extra],
                             display=self.display.name)
        self.addCleanup(guibed.stop, proc, 1)
        box = guibed.Window(self.display, "MessageBox")
        self.assertEqual((box.width, box.height), (280, 140))
        time.sleep(0.5)
        return proc, guibed.LineReader(proc), box

    def green_rows(self, picture):
        rows = guibed.pixels(picture, 0, 35, 280, 105)
        return [35 + y for y in range(105) if sum(1 for p in rows[y * 280:(y + 1) * 280] if guibed.near(p, GREEN, 8)) > 60]

    def buttons(self, picture):
        """(yes shown, no shown): the yes button is green, the no button has a white border."""
        area = guibed.pixels(picture, 0, 35, 280, 105)
        bordered = any(sum(1 for p in area[y * 280:(y + 1) * 280] if guibed.bright(p)) >= 70 for y in range(105))
        return len(self.green_rows(picture)) == 26, bordered

    def button_row(self, picture):
        """The middle row of the buttons."""
        rows = self.green_rows(picture)
        self.assertEqual(len(rows), 26, rows)
        return (rows[0] + rows[-1]) // 2

    def answer(self, proc, lines):
        result = lines.expect("result ")
        self.assertEqual(guibed.stop(proc), int(result.split()[1]))
        return int(result.split()[1])

    def test_the_exit_question_answers_by_button(self):
        # Yes has the focus, so Enter answers yes; the no button, the close button and the system close
        # command all answer no.
        cases = [("enter", 1), ("no", 0), ("close", 0), ("alt+f4", 0), ("yes", 1)]
        for how, expected in cases:
            with self.subTest(how=how):
                proc, lines, box = self.open(EXIT_QUESTION, "Warning", "Yes", "No")
                picture = guibed.shoot(self.display, box, SCREENS / f"exit-question-{how}.png")
                row = self.button_row(picture)
                if how == "enter":
                    self.assertEqual(self.buttons(picture), (True, True))
                    content = guibed.pixels(picture, 60, 45, 200, 40)
                    self.assertGreater(sum(1 for p in content if p[0] > 0x70), 30, "question text is blank")
                    self.display.xdotool("mousemove", *box.at(40, 130))
                    self.display.xdotool("key", "Return")
                elif how == "alt+f4":
                    self.display.xdotool("mousemove", *box.at(40, 130))
                    self.display.xdotool("key", "alt+F4")
                else:
                    box.click(*{"yes": (120, row), "no": (220, row), "close": (264, 15)}[how])
                self.assertEqual(self.answer(proc, lines), expected)

    def test_a_warning_has_only_its_ok_button(self):
        proc, lines, box = self.open(PATH_WARNING, "Error", "OK", "")
        picture = guibed.shoot(self.display, box, SCREENS / "path-warning.png")
        self.assertEqual(self.buttons(picture), (True, False))
        row = self.button_row(picture)
        self.assertTrue(guibed.near(guibed.pixels(picture, 120, row, 1, 1)[0], BOX, 4), "a button left of OK")
        self.display.xdotool("mousemove", *box.at(40, 130))
        self.display.xdotool("key", "Return")  # OK has the focus
        self.assertEqual(self.answer(proc, lines), 1)

    def test_without_buttons_only_the_close_button_ends_it(self):
        proc, lines, box = self.open(PATH_WARNING, "Error", "", "")
        picture = guibed.shoot(self.display, box, SCREENS / "no-buttons.png")
        self.assertEqual(self.buttons(picture), (False, False))
        self.display.xdotool("mousemove", *box.at(40, 130))
        self.display.xdotool("key", "Return")
        box.click(120, 110)
        box.click(220, 110)
        time.sleep(1)
        self.assertIsNone(proc.poll(), "Enter or a click where no button is closed the box")
        box.click(264, 15)
        self.assertEqual(self.answer(proc, lines), 0)

    def test_an_owned_box_disables_its_owner_until_it_closes(self):
        proc, lines, box = self.open(EXIT_QUESTION, "Warning", "Yes", "No", "--owner")
        self.assertEqual(lines.expect("owner-enabled-while-open"), "owner-enabled-while-open 0")
        owner = guibed.Window(self.display, "ProbeOwner")
        box.refresh()  # it was centred after it appeared
        self.assertLessEqual(abs((box.left + 140) - (owner.left + owner.width // 2)), 2, "not centred over its owner")
        picture = guibed.shoot(self.display, box, SCREENS / "owned.png")
        box.click(220, self.button_row(picture))
        self.assertEqual(self.answer(proc, lines), 0)


if __name__ == "__main__":
    unittest.main()
