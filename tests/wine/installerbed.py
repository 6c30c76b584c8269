"""The real installer driven through its window: stamped copies of the program, the sample catalogue on
the loopback port the build has compiled in, the stand-ins steered through ORVO_FAKE_DIR, and the pages
told apart by comparing the window with reference renderings of the same skin (guibed.Reference).

The build must carry the loopback deployment settings (cmake/loopback-settings.cmake, as scripts/test
configures the Windows tree); otherwise the tests are skipped.
"""
import json
import pathlib
import re
import shutil
import subprocess
import sys
import threading
import time
import unittest
import urllib.parse
import xml.etree.ElementTree as ElementTree

import configbed
import guibed
import winebed

sys.path.insert(0, str(winebed.SOURCE_DIR / "tests" / "servers"))
import catalogue_server  # noqa: E402
import sample_catalogue  # noqa: E402

CA_DIR = winebed.BUILD_DIR.parent / "test-ca"
SCREENS = guibed.SCREENS / "installer"
KEY = winebed.PRODUCT_KEY
BLOCK_TITLE = "Riverlet Setup"
ROOT = "orvo-gui"
TITLE = "OrvoDownloader"
LOCALES = winebed.SOURCE_DIR / "src" / "ui" / "skin" / "locale"
DEFAULT_TEMP = "Temp/SollumDownload"
DEFAULT_INSTALL = "Program Files/SollumAssistant"
MERCATO_KEY = r"Software\Corvane\Kelvara\Mercato"

# Where the controls are in the 462 x 312 window (see src/ui/skin/orvodownloader.xml).
CLOSE_BTN = (446, 15)
INSTALL_BTN = (231, 270)           # start page
CUSTOM_INSTALL_BTN = (350, 266)    # start page
PATH_EDIT = (150, 270)             # custom_install page
BROWSE_BTN = (329, 270)            # custom_install page
CUSTOM_PAGE_INSTALL_BTN = (402, 270)
COMPLETE_BTN = (231, 270)
CREATE_ICON_OPT = (332, 271)
PAGE_BAND = (0, 195, 462, 117)     # where the pages are drawn
TITLE_BAND = (35, 0, 300, 35)


def compiled_catalogue_url():
    """The primary catalogue address the build has compiled in."""
    header = (winebed.BUILD_DIR / "generated" / "settings" / "orvo_settings.h").read_text()
    return re.search(r'#define ORVO_CATALOGUE_URL L"([^"]*)"', header).group(1)


def loopback_port():
    """The compiled-in catalogue port when the build points at loopback, else None."""
    url = urllib.parse.urlsplit(compiled_catalogue_url())
    return url.port if url.hostname == "127.0.0.1" else None


def locale_texts(language):
    """{id: text} of a shipped locale file."""
    root = ElementTree.parse(LOCALES / f"{language}.xml").getroot()
    return {t.get("id"): t.get("value") for t in root.iter("Text")}


def root_dir():
    return winebed.drive_c() / ROOT


def fake_dir():
    return root_dir() / "fake"


def records(kind=None):
    path = fake_dir() / "records.jsonl"
    if not path.exists():
        return []
    found = [json.loads(line) for line in path.read_text(encoding="utf-8").splitlines() if line.strip()]
    return [r for r in found if kind is None or r["kind"] == kind]


def set_control(sections):
    """control.ini for the stand-ins: {section: {key: value}}."""
    text = "".join(f"[{name}]\r\n" + "".join(f"{k}={v}\r\n" for k, v in values.items())
                   for name, values in sections.items())
    (fake_dir() / "control.ini").write_text(text)


def reset():
    """A machine on which nothing is installed: no product keys, no download cache, no install folder,
    no shortcuts, fresh stand-in records."""
    winebed.reset_product_state()
    for folder in (DEFAULT_TEMP, DEFAULT_INSTALL, "Games", "orvo-gui/picked"):
        shutil.rmtree(winebed.drive_c() / folder, ignore_errors=True)
    shutil.rmtree(fake_dir(), ignore_errors=True)
    fake_dir().mkdir(parents=True)
    for link in winebed.desktop_dir().glob("*.lnk"):
        link.unlink()


def stamped(name, **values):
    """A copy of the program in C:\\orvo-gui\\ with a parameter block of these values."""
    base = {"supplyid": 1000, "international": 1, "title": "Riverlet Setup", "gameName": "Riverlet",
            "pkgName": "com.riverlet.game", "installMarket": True}
    base.update(values)
    exe = winebed.stage_program("OrvoDownloader.exe", folder=ROOT, new_name=name + ".exe")
    with open(exe, "ab") as f:
        f.write(configbed.block(configbed.obj(**base)))
    return exe


class _HoldingHandler(catalogue_server._Handler):
    """Serves a held path up to a byte count, then waits for the test before sending the rest.

    The client reports what it has read once the body pauses, so the last report before the wait is the
    held count."""

    def _serve(self, content):
        path = urllib.parse.urlsplit(self.path).path
        hold = self.server.holds.get(path)
        if hold is None or isinstance(content, bytes) or "Range" in self.headers:
            super()._serve(content)
            return
        at, release = hold
        data = content.read_bytes()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data[:at])
        self.wfile.flush()
        release.wait(120)
        self.wfile.write(data[at:])


class Catalogue:
    """The sample packages and catalogue on the compiled-in loopback port, for a test class."""

    def __init__(self, port):
        subprocess.run([str(winebed.SOURCE_DIR / "tests" / "servers" / "make-test-ca"), str(CA_DIR)], check=True,
                       stdout=subprocess.DEVNULL)
        package_dir = winebed.BUILD_DIR / "gui-packages"
        shutil.rmtree(package_dir, ignore_errors=True)
        self.packages = {p["id"]: p for p in sample_catalogue.build_all(winebed.BIN_DIR, package_dir)}
        self.server = catalogue_server.CatalogueServer((str(CA_DIR / "server.pem"), str(CA_DIR / "server.key")),
                                                       port=port)
        self.server.RequestHandlerClass = _HoldingHandler
        self.server.holds = {}
        self.server.start()
        for package in self.packages.values():
            self.server.publish("/packages/" + package["name"], package["path"])
        self.publish()

    def publish(self, xml=None):
        """The sample catalogue (or the given document) at both catalogue paths."""
        if xml is None:
            xml = sample_catalogue.catalogue_xml(
                [sample_catalogue.item_xml(p, self.server.url("/packages/" + p["name"])) for p in self.packages.values()])
        for path in sample_catalogue.CATALOGUE_PATHS:
            self.server.publish(path, xml)

    def withdraw(self):
        for path in sample_catalogue.CATALOGUE_PATHS:
            self.server.unpublish(path)

    def hold(self, component_id, fraction):
        """Holds the package's download after `fraction` of its bytes; returns (percent the program sees,
        release event)."""
        package = self.packages[component_id]
        at = int(package["size"] * fraction)
        release = threading.Event()
        self.server.holds["/packages/" + package["name"]] = (at, release)
        return at * 100.0 / package["size"], release

    def release_all(self):
        for _, release in self.server.holds.values():
            release.set()
        self.server.holds.clear()

    def close(self):
        self.release_all()
        self.server.stop()


class Run:
    """One run of a stamped program under the display."""

    def __init__(self, display, exe, env=None):
        self.display = display
        extra = {"ORVO_FAKE_DIR": winebed.to_windows_path(fake_dir())}
        extra.update(env or {})
        self.proc = winebed.start(exe, env=extra, display=display.name, cwd=root_dir())
        self.stem = pathlib.Path(exe).stem

    def window(self, timeout=60):
        return guibed.Window(self.display, TITLE, timeout=timeout)

    def wait(self, timeout=120):
        """Waits for the program to end; its exit code."""
        return guibed.stop(self.proc, timeout)

    def log(self):
        logs = winebed.run_logs(self.stem)
        return winebed.read_log(logs[-1]) if logs else ""


def percent_text(percent):
    """The percentage as the program writes it: three significant digits at most."""
    text = f"{percent:.3g}"
    return text


class Pages:
    """Reference pictures of the window's pages and the means to wait for one on the screen."""

    def __init__(self, display, folder):
        self.display = display
        self.folder = pathlib.Path(folder)
        self.reference = guibed.Reference(display)
        self.cache = {}

    def render(self, key, **settings):
        if key not in self.cache:
            self.cache[key] = self.reference.render(self.folder / "reference" / f"{key}.png", **settings)
        return self.cache[key]

    @staticmethod
    def region(picture, box):
        return guibed.pixels(picture, *box)

    def differing(self, picture, reference, box=PAGE_BAND):
        return guibed.differing(self.region(picture, box), self.region(reference, box))

    def wait_for(self, window, reference, name, box=PAGE_BAND, tolerance=12, timeout=60):
        """Takes pictures of the window until the box matches the reference; keeps the last picture as
        <folder>/<name>.png and returns it. Fails with the closest difference seen."""
        path = self.folder / f"{name}.png"
        deadline = time.monotonic() + timeout
        best = None
        while True:
            picture = guibed.shoot(self.display, window, path, settle=0.2)
            diff = self.differing(picture, reference, box)
            best = diff if best is None else min(best, diff)
            if diff <= tolerance:
                return picture
            if time.monotonic() > deadline:
                raise AssertionError(f"{name}: the window never matched its reference ({best} pixels differ "
                                     f"at best); see {path}")
            time.sleep(0.3)


GREEN = (0x00, 0xC2, 0x49)


def message_box(display, timeout=30):
    """The message box on the screen, with its picture painted."""
    box = guibed.Window(display, "MessageBox", timeout=timeout)
    return box


def button_row(picture):
    """The middle row of a message box's buttons (the yes button is green), or None."""
    area = guibed.pixels(picture, 0, 35, 280, 105)
    rows = [35 + y for y in range(105) if sum(1 for p in area[y * 280:(y + 1) * 280] if guibed.near(p, GREEN, 8)) > 60]
    return (rows[0] + rows[-1]) // 2 if rows else None


def answer_box(display, picture_path, yes):
    """Takes the message box's picture, then clicks its yes (or no) button; returns the picture."""
    box = message_box(display)
    picture = guibed.shoot(display, box, picture_path)
    row = button_row(picture)
    assert row is not None, f"no buttons in the message box; see {picture_path}"
    # Two buttons: yes on the left, no on the right; one button: it sits on the right.
    two = any(guibed.bright(p) for p in guibed.pixels(picture, 180, row - 12, 80, 1)) and \
        not guibed.near(guibed.pixels(picture, 220, row, 1, 1)[0], GREEN, 8)
    box.click(120 if (yes and two) else 220, row)
    winebed.wait_until(box.gone, timeout=10)
    return picture


class InstallerCase(unittest.TestCase):
    """A test class driving stamped copies of the program on a display of its own, with the sample
    catalogue served on the compiled-in loopback port and references drawn on demand."""
    @classmethod
    def setUpClass(cls):
        port = loopback_port()
        if port is None:
            raise unittest.SkipTest(f"the build's catalogue address {compiled_catalogue_url()} is not on loopback")
        winebed.ensure_prefix()
        cls.display = winebed.XDisplay()
        cls.catalogue = Catalogue(port)
        cls.pages = Pages(cls.display, SCREENS)
        winebed.stage_program("error_page_probe.exe", folder=ROOT)
        winebed.stage_program("OrvoDownloader.exe", folder=ROOT)

    @classmethod
    def tearDownClass(cls):
        cls.catalogue.close()
        cls.display.close()

    def setUp(self):
        reset()
        self.catalogue.release_all()
        self.catalogue.publish()
        winebed.reg_set("HKCU", KEY, "UserLanguage", "en")

    # --- helpers -------------------------------------------------------------------------------------

    def start(self, name, env=None, **block):
        run = Run(self.display, stamped(name, **block), env)
        self.addCleanup(run.wait, 1)
        return run

    def page(self, language, page, texts=(), values=(), title=BLOCK_TITLE, system=None):
        """A reference picture of a page with the texts of `language`, drawn under the system locale
        `system` (it decides the fonts) or the default one."""
        table = self.pages.reference.write_texts(language, locale_texts(language))
        key = "-".join([language, page, system or ""] + [f"{n}={v}" for n, v in list(texts) + list(values)])
        key = "".join(c if c.isalnum() or c in "-_=." else "_" for c in key)[:120]
        return self.pages.render(key, show=page, table=table, values=values, env=self.locale(system),
                                 texts=[("title_label", title)] + list(texts))

    @staticmethod
    def locale(system):
        return {"LANG": system, "LC_ALL": system} if system else None

    def box(self, language, content, title, yes, no, system=None):
        t = locale_texts(language)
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
        t = locale_texts(language)
        return self.page(language, "installing", values=[("installing_progress", int(percent))],
                         texts=[("install_status_text", t["wnd_downloading_status"] + percent_text(percent) + "%")])

    def installing(self, language, dots):
        t = locale_texts(language)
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
