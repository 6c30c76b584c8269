"""The skinned window toolkit under Wine: a window built from a layout in a zip archive, drawn, clicked,
dragged and closed, and the program's own skin on every page.

Screenshots of every case are kept in <build>/toolkit-screens/ for a look by eye.
"""
import io
import os
import shutil
import subprocess
import time
import unittest
import zipfile
import zlib
import struct

import guibed
from guibed import bright, near, pixels
import winebed

STAGE = "toolkit-test"
SCREENS = winebed.BUILD_DIR / "toolkit-screens"

TEST_LAYOUT = """<?xml version="1.0" encoding="utf-8"?>
<Window size="300,200" captionheight="30">
  <Font id="0" name="Arial" size="14"/>
  <Font id="1" name="NoSuchFamilyAtAll" size="14"/>
  <VerticalLayout name="root" bkimage="img/photo.png">
    <HorizontalLayout name="header" height="30">
      <Label name="title" padding="10,0,0,0" textcolor="#FFFFFFFF" text="Toolkit"/>
      <Button name="close_btn" width="20" height="20" padding="0,5,5,0" bkcolor="#FFFF0000"/>
    </HorizontalLayout>
    <HorizontalLayout height="40">
      <Label name="latin" width="140" bkcolor="#FF000000" textcolor="#FFFFFFFF" font="1" align="center"
             text="latin_text" resourcetext="true"/>
      <Label name="cjk_a" width="80" bkcolor="#FF000000" textcolor="#FFFFFFFF" align="center"
             text="cjk_a" resourcetext="true"/>
      <Label name="cjk_b" width="80" bkcolor="#FF000000" textcolor="#FFFFFFFF" align="center"
             text="cjk_b" resourcetext="true"/>
    </HorizontalLayout>
    <Progress name="bar" height="10" min="0" max="200" value="0" bkcolor="#FF0000FF" foreimage="img/red.png"/>
    <HorizontalLayout height="40" padding="0,10,0,0">
      <Button name="ok_btn" width="100" height="30" padding="10,5,0,0" bkcolor="#FF00C249" textcolor="#FFFFFFFF"
              text="OK"/>
      <Option name="opt" width="16" height="16" padding="20,12,0,0" selected="true" normalimage="img/off.png"
              selectedimage="img/on.png"/>
      <Edit name="edit" width="100" height="22" padding="20,9,0,0"/>
    </HorizontalLayout>
    <Label name="hidden_label" height="20" visible="false" bkcolor="#FFFFFF00"/>
    <Label name="tail" bkcolor="#FF202020"/>
  </VerticalLayout>
</Window>
"""

TEST_TEXTS = """latin_text=Quick brown fox
cjk_a=安装完成
cjk_b=설치하다
"""

ENGLISH = """wnd_install=Install
wnd_custom_install=Installation Options
wnd_install_path=Location
wnd_browser=Browse
wnd_complete=Start
wnd_add_icon=Shortcuts
wnd_installing_status=Installing Riverlet...
long_error=Invalid installation pack. Please check your network security, or launch the installation pack with Administrator privilege. Error code: 7
"""


def solid_png(width, height, rgba):
    """A PNG of one colour, written by hand so the test needs no imaging library."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    row = b"\x00" + bytes(rgba) * width
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


def jpeg(width, height, colour):
    return subprocess.run(["convert", "-size", f"{width}x{height}", f"xc:{colour}", "jpg:-"],
                          check=True, capture_output=True).stdout


class Demo:
    """One run of toolkit_demo.exe: its output lines, its window rectangle, its end."""

    def __init__(self, display, archive, layout, *args):
        exe = winebed.drive_c() / STAGE / "toolkit_demo.exe"
        self.proc = winebed.start(exe, [archive, layout, *args], display=display.name)
        self.output = guibed.LineReader(self.proc)
        self.expect, self.seen = self.output.expect, self.output.seen
        created = self.expect("created ").split()
        self.left, self.top, self.right, self.bottom = map(int, created[1].split(","))
        self.work = tuple(map(int, created[3].split(",")))

    def at(self, x, y):
        return self.left + x, self.top + y

    def finish(self, timeout=30):
        try:
            self.proc.wait(timeout=timeout)
        finally:
            self.stop()
        return self.proc.returncode

    def stop(self):
        """Ends a run that a failed test left behind."""
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.proc.stderr.close()


class ToolkitTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        winebed.ensure_prefix()
        stage = winebed.drive_c() / STAGE
        shutil.rmtree(stage, ignore_errors=True)
        stage.mkdir(parents=True)
        winebed.stage_program("toolkit_demo.exe", folder=STAGE)
        # The program's skin is read from where the program carries it: its resource "ZIPRES" 133.
        winebed.stage_program("OrvoDownloader.exe", folder=STAGE)

        # A test archive as another zip writer makes it: deflated layout, stored images, a JPEG under a
        # .png name, a folder entry.
        data = io.BytesIO()
        with zipfile.ZipFile(data, "w") as archive:
            archive.writestr("demo.xml", TEST_LAYOUT, compress_type=zipfile.ZIP_DEFLATED)
            archive.writestr("img/", b"")
            archive.writestr("img/photo.png", jpeg(300, 200, "#3060A0"), compress_type=zipfile.ZIP_STORED)
            archive.writestr("img/red.png", solid_png(4, 4, (255, 0, 0, 255)), compress_type=zipfile.ZIP_STORED)
            archive.writestr("img/on.png", solid_png(16, 16, (0, 255, 0, 255)), compress_type=zipfile.ZIP_DEFLATED)
            archive.writestr("img/off.png", solid_png(16, 16, (255, 0, 255, 255)), compress_type=zipfile.ZIP_DEFLATED)
        (stage / "test.zip").write_bytes(data.getvalue())
        (stage / "test.txt").write_text(TEST_TEXTS, encoding="utf-8")
        (stage / "en.txt").write_text(ENGLISH, encoding="utf-8")
        SCREENS.mkdir(parents=True, exist_ok=True)
        cls.display = winebed.XDisplay()

    @classmethod
    def tearDownClass(cls):
        cls.display.close()

    def demo(self, *args):
        demo = Demo(self.display, *args)
        self.addCleanup(demo.stop)
        return demo

    def path(self, name):
        return f"C:\\{STAGE}\\{name}"

    def screenshot(self, demo, name):
        """Takes the screen, keeps the window's part under SCREENS, returns the full screenshot's path."""
        self.display.xdotool("mousemove", 1, 1)  # no hot control, no tooltip
        time.sleep(0.8)
        full = SCREENS / f"{name}-screen.png"
        self.display.screenshot(full)
        subprocess.run(["convert", str(full), "-crop",
                        f"{demo.right - demo.left}x{demo.bottom - demo.top}+{demo.left}+{demo.top}", "+repage",
                        str(SCREENS / f"{name}.png")], check=True)
        return full

    def click(self, demo, x, y):
        self.display.click(*demo.at(x, y))

    def window_position(self, title):
        window = self.display.find_window(title, timeout=5)
        out = self.display.xdotool("getwindowgeometry", window).stdout
        position = [line for line in out.splitlines() if "Position:" in line][0]
        x, y = position.split("Position:")[1].split("(")[0].strip().split(",")
        return int(x), int(y)

    # --- a layout of the test's own ------------------------------------------------------------------

    def test_window_draws_its_layout_and_reports_clicks_timers_and_its_result(self):
        demo = self.demo(self.path("test.zip"), "demo.xml", "--texts", self.path("test.txt"),
                         "--has", "img/photo.png", "--has", "IMG\\ON.PNG", "--has", "img/missing.png",
                         "--value", "bar=100", "--timer", "tail:7:150", "--close-on", "close_btn=5",
                         "--report-text", "edit")
        # The layout sets the size; the window sits in the middle of the work area.
        self.assertEqual((demo.right - demo.left, demo.bottom - demo.top), (300, 200))
        work_left, work_top, work_right, work_bottom = demo.work
        self.assertLessEqual(abs(demo.left - (work_left + work_right - 300) // 2), 1)
        self.assertLessEqual(abs(demo.top - (work_top + work_bottom - 200) // 2), 1)
        self.assertIn("has img/photo.png 1", demo.seen)
        self.assertIn("has IMG\\ON.PNG 1", demo.seen)
        self.assertIn("has img/missing.png 0", demo.seen)

        demo.expect("notify windowinit")
        demo.expect("notify timer tail 7")
        demo.expect("notify timer tail 7")

        shot = self.screenshot(demo, "test-layout")
        px = lambda x, y: pixels(shot, demo.left + x, demo.top + y, 1, 1)[0]
        self.assertTrue(near(px(200, 22), (0x30, 0x60, 0xA0), 20), px(200, 22))  # JPEG data under .png
        self.assertTrue(near(px(285, 15), (255, 0, 0)), px(285, 15))              # button colour
        self.assertTrue(near(px(10, 75), (255, 0, 0)), px(10, 75))                # bar: 100 of 0..200
        self.assertTrue(near(px(145, 75), (255, 0, 0)), px(145, 75))
        self.assertTrue(near(px(155, 75), (0, 0, 255)), px(155, 75))
        self.assertTrue(near(px(298, 75), (0, 0, 255)), px(298, 75))
        self.assertTrue(near(px(138, 110), (0, 255, 0)), px(138, 110))            # selected option image
        window = pixels(shot, demo.left, demo.top, 300, 200)
        self.assertFalse(any(near(p, (255, 255, 0), 8) for p in window), "a hidden control was drawn")
        self.assertTrue(near(px(150, 190), (0x20, 0x20, 0x20)), "the last label fills what is left")

        # Texts: a family the system lacks still shows its text; Chinese and Korean come out as glyphs,
        # not as boxes (two different strings of boxes would look alike).
        latin = pixels(shot, demo.left, demo.top + 30, 140, 40)
        cjk_a = pixels(shot, demo.left + 140, demo.top + 30, 80, 40)
        cjk_b = pixels(shot, demo.left + 220, demo.top + 30, 80, 40)
        for name, area in (("latin", latin), ("cjk_a", cjk_a), ("cjk_b", cjk_b)):
            self.assertGreater(sum(map(bright, area)), 25, f"{name} text is blank")
        self.assertNotEqual(cjk_a, cjk_b)
        title = pixels(shot, demo.left + 10, demo.top, 60, 30)
        self.assertGreater(sum(map(bright, title)), 15, "title text is blank")

        # Clicks: a button, an option that flips before it reports, an edit box that takes typing.
        self.click(demo, 60, 100)
        self.assertEqual(demo.expect("notify click"), "notify click ok_btn edit=")
        self.click(demo, 138, 110)
        self.assertEqual(demo.expect("notify click"), "notify click opt selected=0 edit=")
        self.click(demo, 138, 110)
        self.assertEqual(demo.expect("notify click"), "notify click opt selected=1 edit=")
        self.click(demo, 210, 110)
        time.sleep(0.3)
        self.display.xdotool("type", "--delay", "40", "abc")
        time.sleep(0.3)
        self.click(demo, 60, 100)
        self.assertEqual(demo.expect("notify click"), "notify click ok_btn edit=abc")

        # Pressing on a button and letting go elsewhere is no click.
        self.display.xdotool("mousemove", *demo.at(60, 100))
        self.display.xdotool("mousedown", "1")
        self.display.xdotool("mousemove", *demo.at(60, 180))
        self.display.xdotool("mouseup", "1")

        # The caption band drags the window; a button inside it still clicks.
        before = self.window_position("ToolkitDemo")
        self.display.xdotool("mousemove", *demo.at(150, 12))
        self.display.xdotool("mousedown", "1")
        for step in range(1, 9):
            self.display.xdotool("mousemove", demo.left + 150 + 5 * step, demo.top + 12 + 4 * step)
            time.sleep(0.05)
        self.display.xdotool("mouseup", "1")
        time.sleep(0.5)
        after = self.window_position("ToolkitDemo")
        self.assertEqual((after[0] - before[0], after[1] - before[1]), (40, 32))
        demo.left, demo.top = demo.left + 40, demo.top + 32

        self.click(demo, 285, 15)
        self.assertEqual(demo.expect("notify click"), "notify click close_btn edit=abc")
        self.assertEqual(demo.expect("result "), "result 5")
        self.assertEqual(demo.finish(), 5)
        clicks = [line for line in demo.seen if line.startswith("notify click")]
        self.assertEqual(len(clicks), 5, clicks)
        self.assertEqual(demo.seen.count("notify windowinit"), 1)

    def test_modal_loop_disables_the_owner_and_passes_a_quit_on(self):
        demo = self.demo(self.path("test.zip"), "demo.xml", "--owned", "1", "--quit-on", "opt=9")
        demo.expect("notify windowinit")
        self.click(demo, 60, 100)
        self.assertEqual(demo.expect("notify click"), "notify click ok_btn owner-enabled=0")
        self.click(demo, 138, 110)
        demo.expect("notify click opt")
        self.assertEqual(demo.expect("result "), "result 0")  # ended by WM_QUIT, not by a close
        self.assertEqual(demo.expect("quit "), "quit 9")
        self.assertEqual(demo.expect("owner-enabled "), "owner-enabled 1")
        self.assertEqual(demo.finish(), 0)

    def test_minimise_and_the_system_close(self):
        demo = self.demo(self.path("test.zip"), "demo.xml", "--minimize-on", "ok_btn")
        demo.expect("notify windowinit")
        self.click(demo, 60, 100)
        self.assertEqual(demo.expect("iconic"), "iconic 1")
        self.assertEqual(demo.expect("result "), "result 3")
        demo.finish()

    def test_window_unit_tests_on_a_display(self):
        # The window base's unit tests skip without a display; here they have one.
        code, out, _ = winebed.run(winebed.BIN_DIR / "orvo_unittests.exe", ["--gtest_filter=SkinWindowTest.*"],
                                   display=self.display.name, timeout=120)
        self.assertEqual(code, 0, out)
        self.assertNotIn("SKIPPED", out)
        self.assertIn("[  PASSED  ]", out)

    def test_a_layout_that_cannot_be_read_fails_creation(self):
        exe = winebed.drive_c() / STAGE / "toolkit_demo.exe"
        code, out, _ = winebed.run(exe, [self.path("test.zip"), "missing.xml"], display=self.display.name)
        self.assertEqual((code, out.strip()), (4, "create failed"))
        code, out, _ = winebed.run(exe, [self.path("test.txt"), "demo.xml"], display=self.display.name)
        self.assertEqual((code, out.strip()), (3, "cannot open archive"))

    # --- the program's skin --------------------------------------------------------------------------

    def skin_page(self, page, *args):
        demo = self.demo(self.path("OrvoDownloader.exe"), "orvodownloader.xml", "--resource", "133",
                         "--texts", self.path("en.txt"),
                         "--title", f"Skin-{page}", "--show", page, "--close-on", "close_btn=1", *args)
        demo.expect("notify windowinit")
        self.assertEqual((demo.right - demo.left, demo.bottom - demo.top), (462, 312))
        return demo

    def close_skin_window(self, demo):
        self.click(demo, 446, 15)
        self.assertEqual(demo.expect("result "), "result 1")
        demo.finish()

    def test_skin_pages_look_as_laid_out(self):
        demo = self.skin_page("start", "--set", "title_label=OrvoDownloader")
        shot = self.screenshot(demo, "skin-start")
        px = lambda x, y: pixels(shot, demo.left + x, demo.top + y, 1, 1)[0]
        self.assertTrue(near(px(180, 255), (0x0E, 0x6E, 0xFF)), px(180, 255))  # install button, idle
        titled = pixels(shot, demo.left + 39, demo.top + 6, 120, 29)
        label = pixels(shot, demo.left + 306, demo.top + 255, 120, 25)
        self.assertGreater(sum(map(bright, label)), 25, "custom install text is blank")
        self.click(demo, 231, 270)
        self.assertEqual(demo.expect("notify click"), "notify click install_btn")
        self.click(demo, 350, 266)
        self.assertEqual(demo.expect("notify click"), "notify click custom_install_btn")
        self.close_skin_window(demo)

        demo = self.skin_page("custom_install", "--set", "install_path_edit=C:\\Games\\SollumAssistant\\",
                              "--report-text", "install_path_edit")
        shot = self.screenshot(demo, "skin-custom_install")
        untitled = pixels(shot, demo.left + 39, demo.top + 6, 120, 29)
        self.assertNotEqual(titled, untitled, "the title text was not drawn")
        self.assertTrue(near(pixels(shot, demo.left + 380, demo.top + 263, 1, 1)[0], (0x00, 0xC2, 0x49)))
        self.click(demo, 402, 270)
        self.assertEqual(demo.expect("notify click"),
                         "notify click install_btn install_path_edit=C:\\Games\\SollumAssistant\\")
        self.close_skin_window(demo)

        demo = self.skin_page("installing", "--value", "installing_progress=50", "--bkimage",
                              "bkg_layout=img/bkg/default/bkg2.png")
        shot = self.screenshot(demo, "skin-installing")
        filled = pixels(shot, demo.left + 200, demo.top + 231, 1, 1)[0]
        empty = pixels(shot, demo.left + 300, demo.top + 231, 1, 1)[0]
        self.assertTrue(near(empty, (0x35, 0x3A, 0x59), 6), empty)
        self.assertGreater(filled[2], 200, filled)  # the blue light reaches half way
        self.close_skin_window(demo)

        demo = self.skin_page("complete", "--bkimage", "bkg_layout=img/bkg/default/bkg3.png")
        shot = self.screenshot(demo, "skin-complete")
        self.assertTrue(near(pixels(shot, demo.left + 180, demo.top + 255, 1, 1)[0], (0x00, 0xC2, 0x49)))
        self.click(demo, 332, 271)
        self.assertEqual(demo.expect("notify click"), "notify click create_icon_opt selected=0")
        self.close_skin_window(demo)

        demo = self.skin_page("error", "--set", "error_text=long_error")
        shot = self.screenshot(demo, "skin-error")
        lines = [sum(map(bright, pixels(shot, demo.left, demo.top + y, 462, 1))) for y in range(230, 312)]
        rows_with_ink = [y for y, ink in zip(range(230, 312), lines) if ink]
        self.assertGreater(rows_with_ink[-1] - rows_with_ink[0], 18, "a long error text wraps onto a second line")
        self.close_skin_window(demo)

    def test_skin_message_box(self):
        demo = self.demo(self.path("OrvoDownloader.exe"), "messagebox.xml", "--resource", "133",
                         "--title", "MessageBox",
                         "--set", "title_label=Warning", "--set", "content_label=Do you want to stop installing Riverlet?",
                         "--set", "yes_btn=Yes", "--set", "no_btn=No", "--focus", "yes_btn",
                         "--close-on", "yes_btn=1", "--close-on", "no_btn=0", "--close-on", "close_btn=0")
        demo.expect("notify windowinit")
        self.assertEqual((demo.right - demo.left, demo.bottom - demo.top), (280, 140))
        shot = self.screenshot(demo, "skin-messagebox")
        px = lambda x, y: pixels(shot, demo.left + x, demo.top + y, 1, 1)[0]
        self.assertTrue(near(px(40, 130), (0x3C, 0x3D, 0x5E), 4), px(40, 130))  # the box's colour
        self.assertTrue(near(px(0, 70), (0x27, 0x28, 0x38), 4), px(0, 70))     # its border
        content = pixels(shot, demo.left + 60, demo.top + 45, 220, 40)
        self.assertGreater(sum(1 for p in content if p[0] > 0x70), 30, "content text is blank")
        # The yes button sits below the two lines of text and has the keyboard focus.
        rows = [y for y in range(60, 140) if near(px(88, y), (0x00, 0xC2, 0x49), 6)]
        self.assertTrue(rows, "no yes button")
        self.assertEqual(len(rows), 26)
        self.assertGreaterEqual(rows[0], 80)
        # Keys go to the window under the pointer on a display without a window manager.
        self.display.xdotool("mousemove", *demo.at(40, 130))
        self.display.xdotool("key", "Return")
        self.assertEqual(demo.expect("result "), "result 1")
        demo.finish()


if __name__ == "__main__":
    unittest.main()
